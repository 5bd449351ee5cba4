#pragma once
// One run of the installer: start-up, the settings step (100), the directory step (101), the command
// steps (102, one script line each) and the end, each started by a request queued to itself so that
// the event loop turns between any two of them.
#include "context.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace ts::installer {

class Installer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString sourceDir;       // the directory of the script and the disk's files
        QString libraryDir;      // where libashell.so lies (beside the installer)
        std::optional<QString> target; // a scripted run: the directory dialog's answer, no dialogs
    };

    explicit Installer(Options options);
    // The clean-up at exit: the copy closed, the main window destroyed, the command library
    // released, the starting directory made current again.
    ~Installer() override;

    // Loads the command library, takes the directories, moves into the source directory, shows the
    // main window and queues the settings step. False when the command library cannot be loaded.
    bool start();

    const InstallContext& context() const { return m_context; }
    QWidget* mainWindow() const { return m_window.data(); }

Q_SIGNALS:
    // The run has ended; `exitCode` 0, or for a scripted run 1 unless it finished.
    void ended(int exitCode);

protected:
    void customEvent(QEvent* event) override;

private:
    enum Request { SettingsStep = 100, DirectoryStep = 101, CommandStep = 102, EndStep = 199 };
    void queue(Request request);
    void settingsStep();
    void directoryStep();
    void commandStep();
    void endStep();
    std::optional<QString> askDirectory();
    bool changeDisk(const QByteArray& appName, const QByteArray& label, const QByteArray& proofPath);
    bool scripted() const { return m_options.target.has_value(); }

    Options m_options;
    InstallContext m_context;
    QPointer<QWidget> m_window;
    bool m_ending = false;
};

} // namespace ts::installer

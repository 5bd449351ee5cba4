#include "installer.h"

#include "codepage.h"
#include "dialogs.h"
#include "directory.h"
#include "icon.h"
#include "messages.h"
#include "script.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>

#include <functional>

namespace ts::installer {
namespace {

const QEvent::Type RequestType = QEvent::Type(QEvent::registerEventType());

class RequestEvent : public QEvent {
public:
    explicit RequestEvent(int request) : QEvent(RequestType), request(request) {}
    const int request;
};

QString withSlash(const QString& dir) { return dir.endsWith(u'/') ? dir : dir + u'/'; }

// A directory the script's words stand for: its setting, else the XDG directory, else its default.
QString settingDir(const char* setting, const char* xdg, const char* underHome)
{
    QString dir = qEnvironmentVariable(setting);
    if (dir.isEmpty())
        dir = qEnvironmentVariable(xdg);
    if (dir.isEmpty())
        dir = QDir::homePath() + u'/' + QLatin1String(underHome);
    return withSlash(QDir::cleanPath(QDir(dir).absolutePath()));
}

// The main window: never used but as the owner of the dialogs and messages; it stays minimized.
// Closing it asks for the end of the run.
class InstallWindow : public QWidget {
public:
    explicit InstallWindow(std::function<void()> closed) : m_closed(std::move(closed))
    {
        setObjectName(QStringLiteral("Install"));
        setWindowTitle(QStringLiteral("Install"));
        setWindowIcon(programIcon());
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        m_closed();
    }

private:
    std::function<void()> m_closed;
};

} // namespace

Installer::Installer(Options options) : m_options(std::move(options)) {}

Installer::~Installer()
{
    m_context.copy.reset();
    setMessageOwner(nullptr);
    delete m_window.data();
    m_context.commandLibrary.release();
    if (!m_context.savedDir.isEmpty())
        QDir::setCurrent(m_context.savedDir);
}

bool Installer::start()
{
    QString why;
    if (!m_context.commandLibrary.load(m_options.libraryDir, &why)) {
        tell(QString::fromUtf8("コマンドライブラリ%1を読み込めません\n%2").arg(QLatin1String(CommandLibraryName), why), Icon::Stop);
        return false;
    }
    m_context.windowsDir = settingDir("TS_WINDIR", "XDG_CONFIG_HOME", ".config");
    m_context.systemDir = settingDir("TS_SYSDIR", "XDG_DATA_HOME", ".local/share");
    m_context.sourceDir = withSlash(QDir::cleanPath(QDir(m_options.sourceDir).absolutePath()));
    m_context.savedDir = QDir::currentPath();
    // From here on relative paths, those of the script's commands too, refer to the source.
    if (!QDir::setCurrent(m_context.sourceDir)) {
        tell(QString::fromUtf8("ディレクトリ%1に移れません").arg(m_context.sourceDir), Icon::Stop);
        return false;
    }
    if (!scripted()) {
        QGuiApplication::setQuitOnLastWindowClosed(false); // the run ends by its own end step
        m_window = new InstallWindow([this] { queue(EndStep); });
        m_window->showMinimized();
        setMessageOwner(m_window);
    }
    queue(SettingsStep);
    return true;
}

void Installer::queue(Request request)
{
    // Once the end is asked for, no further step starts and the end comes only once.
    if (m_ending)
        return;
    m_ending = request == EndStep;
    QCoreApplication::postEvent(this, new RequestEvent(request));
}

void Installer::customEvent(QEvent* event)
{
    if (event->type() != RequestType)
        return QObject::customEvent(event);
    switch (static_cast<RequestEvent*>(event)->request) {
    case SettingsStep: return settingsStep();
    case DirectoryStep: return directoryStep();
    case CommandStep: return commandStep();
    case EndStep: return endStep();
    }
}

void Installer::settingsStep()
{
    std::unique_ptr<WaitDialog> wait;
    if (!scripted()) {
        wait = std::make_unique<WaitDialog>(m_window);
        wait->show();
        wait->repaint();
    }
    const bool read = readEnvironSettings(m_context);
    wait.reset();
    if (read) {
        queue(DirectoryStep);
        return;
    }
    tell(QString::fromUtf8("INSTALL.INIが読み込めないか，内容が不正です"), Icon::Stop);
    queue(EndStep);
}

std::optional<QString> Installer::askDirectory()
{
    if (scripted())
        return m_options.target;
    SetupDialog dialog(fromCp932(m_context.appName), m_context.installDir, fromCp932(m_context.freeSize), m_window);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.directory();
}

void Installer::directoryStep()
{
    const std::optional<QString> typed = askDirectory();
    if (!typed) {
        queue(EndStep);
        return;
    }
    // The current directory is the installer's own, so a relative path is taken from there.
    const std::optional<QString> dir = resolveInstallDir(*typed, QDir::currentPath());
    if (!dir) {
        tell(QString::fromUtf8("ディレクトリィ%1にはインストール出来ません").arg(*typed), Icon::Stop);
        queue(EndStep);
        return;
    }
    // The product would be written onto the distribution disk, over its own files.
    if (isWithinDirectory(*dir, m_context.sourceDir)) {
        tell(QString::fromUtf8("インストール元のディレクトリィとその中にはインストール出来ません"), Icon::Stop);
        queue(EndStep);
        return;
    }
    m_context.installDir = *dir;
    if (!enoughSpace(m_context.freeSize, m_context.installDir)) {
        tell(QString::fromUtf8("空き容量が足りません"), Icon::Stop);
        queue(EndStep);
        return;
    }
    // A directory that could not be made shows up when the copy of the script cannot be created.
    m_context.commandLibrary.run("makedir " + toCp932(m_context.installDir), nullptr);
    queue(CommandStep);
}

void Installer::commandStep()
{
    const auto prompt = [this](const QByteArray& appName, const QByteArray& label, const QByteArray& proofPath) {
        return changeDisk(appName, label, proofPath);
    };
    queue(runNextCommand(m_context, prompt) == CommandOutcome::Continue ? CommandStep : EndStep);
}

bool Installer::changeDisk(const QByteArray& appName, const QByteArray& label, const QByteArray& proofPath)
{
    if (!scripted()) {
        ChangeDialog dialog(fromCp932(appName), fromCp932(label), fromCp932(proofPath), m_window);
        return dialog.exec() == QDialog::Accepted;
    }
    // Nobody can change the disk during a scripted run: it is there or the run ends.
    if (QFile(fromCp932(proofPath)).open(QIODevice::ReadOnly))
        return true;
    tell(QString::fromUtf8("ディスクが違います"), Icon::Question);
    return false;
}

void Installer::endStep()
{
    if (!m_context.finished)
        tell(QString::fromUtf8("インストールは中断しました"), Icon::Stop);
    Q_EMIT ended(scripted() && !m_context.finished ? 1 : 0);
}

} // namespace ts::installer

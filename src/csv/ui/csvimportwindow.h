#pragma once
// The CSV import window: the user picks CSV files, sees what the import would bring (days, races,
// rows, the problems found) before anything is written, imports them with a progress bar and 中止,
// and reads the summary. The same core as turfscan-cli import-csv; it reads and writes the data tree
// on its own, under the data root's writer lock.
#include "csv/in/csvimport.h"

#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace ts::csvin {

class CsvImportWindow : public QWidget {
    Q_OBJECT
public:
    explicit CsvImportWindow(QWidget* parent = nullptr);
    ~CsvImportWindow() override;

    // Its page of the help file, which its ヘルプ button (F1 too) asks for.
    static constexpr const char* HelpPage = "csvimport";
Q_SIGNALS:
    void helpRequested();

public:

    // The files to import, as the file dialog gives them; the preview follows.
    void setFiles(const QStringList& paths);
    // Starts the import of the files listed (the 取り込む button).
    void start();
    bool isRunning() const { return m_thread != nullptr; }

private:
    void chooseFiles();
    void showPreview(const Preview& p);
    void showSummary(const Summary& s);
    void setBusy(bool busy);
    // Runs `work` on a thread of its own; `done` on the window's thread afterwards.
    void runInBackground(std::function<void()> work, std::function<void()> done);

    QListWidget* files = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QLabel* preview = nullptr;
    QPlainTextEdit* problems = nullptr;
    QCheckBox* skipBad = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* closeButton = nullptr;

    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    int m_badRows = 0;
};

} // namespace ts::csvin

#pragma once
// The CSV import window: the user picks CSV files, sees every column of the chosen file with the
// field it is read as, chooses another field for any column or gives a field one value for every
// row (a constant), sees what the import would bring (days, races, the first rows as they would be
// filed, the problems found) before anything is written, imports them with a progress bar and 中止,
// and reads the summary. The choices are a column map, checked by the core as `--map` is, and saved
// in the data root's csvmaps/ folder for files of the same header row, which get it again. The same
// core as turfscan-cli import-csv; it reads and writes the data tree on its own, under the data
// root's writer lock.
#include "csv/in/columnmap.h"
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
class QTableWidget;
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

    // The data root's file of the map saved for files of `header`.
    static QString savedMapPath(const QStringList& header);

private:
    // A file chosen, its columns as read with its map, and the map's entries the user chose.
    struct Chosen {
        QString path;
        FileColumns columns;
        std::vector<ColumnMap::Entry> entries;
        QString savedFrom; // the saved map it took its entries from
    };
    void chooseFiles();
    void showColumns();
    // The entries of the shown file from its choosers, checked; the preview follows.
    void choicesChanged();
    // Each file's map, or the first problem of one (then none can be imported).
    std::vector<std::shared_ptr<const ColumnMap>> maps(QString* problem) const;
    void startPreview();
    void saveMaps(QStringList* saved);
    void showPreview(const Preview& p);
    void showSummary(const Summary& s);
    void setBusy(bool busy);
    // Runs `work` on a thread of its own; `done` on the window's thread afterwards.
    void runInBackground(std::function<void()> work, std::function<void()> done);

    QListWidget* files = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QTableWidget* columns = nullptr;   // the shown file's columns: header, first value, field
    QTableWidget* constants = nullptr; // field, value
    QPushButton* addConstant = nullptr;
    QPushButton* removeConstant = nullptr;
    QLabel* mapStatus = nullptr;
    QLabel* preview = nullptr;
    QTableWidget* sample = nullptr;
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
    std::vector<Chosen> m_chosen;
    int m_shown = -1;         // the file whose columns are shown
    bool m_filling = false;   // the choosers are being filled, not changed by the user
    bool m_previewAgain = false; // choices changed while a preview ran
};

} // namespace ts::csvin

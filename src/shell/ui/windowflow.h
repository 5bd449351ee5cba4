#pragma once
// The one owner of the open data set and of every window: it creates a window on its first show,
// raises it on a second and forgets it when it closes (each window deletes itself on close). The
// windows say by signals what the user asked for; the flow answers by showing the next window.
#include "analysis/raceview.h"
#include "datastore/own/ownstore.h"
#include "import/filing.h"
#include "platform/filetable.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QTextBrowser;
class QWidget;

namespace ts {
class Form2;
class Form5;
class Form7;
class Form10;
class Form11;
class Form12;
class Form18;
namespace standardtimes {
class StandardTimesWindow;
}
namespace backtest {
class BacktestWindow;
}
namespace board {
class Form14;
}
namespace ledger {
class LedgerWindow;
}
namespace stats {
class StatsWindow;
}
namespace ownmarks {
class OwnMarksWindow;
}
namespace selection {
class Form4;
}
namespace unpacking {
class Form6;
class Form9;
class UnpackWindow;
} // namespace unpacking
namespace csvin {
class CsvImportWindow;
}
} // namespace ts

namespace ts::shell {

class Form1;
class Form13;
class Form16;
class Form17;

class WindowFlow : public QObject {
    Q_OBJECT
public:
    WindowFlow();
    // Deletes the windows still open, which read the flow's files.
    ~WindowFlow() override;
    WindowFlow(const WindowFlow&) = delete;
    WindowFlow& operator=(const WindowFlow&) = delete;

    // The open data set every window reads.
    FileTable& files() { return m_files; }

    // Start-up: the splash window and the data folders; the main window follows when the splash
    // ends, with the unpacking window of `archive` over it when one is given.
    void start(const QString& archive = {});

    // A later start of the program on the same data root, handing over `archive` (empty: none):
    // the window the user works in comes to the front, the main window or the open day's board,
    // and the archive is opened as one named at start is.
    void activate(const QString& archive);

    // The main window, created afresh when it was closed.
    Form1* showMainWindow();
    // Step 1 of opening a day (the main window's "予想"): the reference files, then the meeting
    // selection window; a reference file that fails is reported over `owner`.
    void showSelection(QWidget* owner);
    // The runner board on the day just opened; the main window closes.
    board::Form14* showBoard();
    // The board's return: every file closed, the main window back, the board and its windows closed.
    void backToMain();

    // The two unpacking windows, modal over the main window.
    unpacking::UnpackWindow* showRaceDataUnpacking();
    unpacking::UnpackWindow* showResultsUnpacking();
    // Copies the archive into lzh (never over a file there) and shows the unpacking window of its
    // kind with it selected; tells the user when it keeps a different file of the same name.
    void openArchive(const QString& path);

    // The directory settings: a modal window belongs to the main window, a not-modal one stands on
    // its own, so that it outlives the main window.
    Form13* showSettings(bool modal);
    // The version window, modal over `owner`.
    Form16* showVersion(QWidget* owner);
    // The help viewer, at `page` of the help file when one is given (a window's own page); a
    // missing help file is reported over `owner`.
    void showHelp(QWidget* owner, const QString& page = {});
    // The backtest window, asked for from the main window's and the board's menus. It reads the data
    // tree with files of its own, so it stays open across the flow's days.
    backtest::BacktestWindow* showBacktest();
    // The CSV import window, asked for from the main window's 解凍 menu; like the backtest window it
    // works on the data tree on its own.
    csvin::CsvImportWindow* showCsvImport();
    // The standard-time window, asked for from the main window's ﾃﾞｨﾚｸﾄﾘｰ menu.
    standardtimes::StandardTimesWindow* showStandardTimes();
    // The user's marks, notes and bets of the board's race, asked for from the board's menu; it
    // follows the board's race and closes with the board.
    ownmarks::OwnMarksWindow* showOwnMarks();
    // The ledger of the user's bets, from the main window's and the board's menus; it reads the
    // store and the results on its own, so it stays open across the flow's days.
    ledger::LedgerWindow* showLedger();
    // The statistics of every runner (条件別成績), from the main window's and the board's menus; it
    // reads the data tree on its own and asks for a race on the board by its day and number.
    stats::StatsWindow* showStats();
    // Opens the filed day `day` (a card file's name) and shows race `race` on the board, in place
    // of the day the board showed; a message over `owner` when the day cannot be opened.
    void showRaceOnBoard(QWidget* owner, const QString& day, int race);
    // The user's mark for a runner of the board's race; a failure is reported over the board.
    void setOwnMark(const RaceView& race, int runner, own::Mark mark);
    // The store of the user's own work in the data root.
    own::Store& ownStore();
    // Ends the program at once: closes every open file and every window, without asking.
    void endProgram();

    // The windows the board opens for the race on display.
    void showRaceCard();                                             // raised when open
    void showHorse(const RaceView& race, int runner);                // refilled when open
    void showPastRun(const RaceView& race, int runner, int run);     // refilled when open
    void showPerson(const RaceView& race, int runner, bool trainer); // refilled when open
    void showRaceResults(const RaceView& race);                      // raised when open
    void showTickets(const RaceView& race);                          // raised when open
    void showGraph(const RaceView& race);                            // raised when open
    // Closes them all, as the board does before it shows another race.
    void closeDetails();

private:
    QList<QPointer<QWidget>> detailWindows() const;

    FileTable m_files;
    QStringList m_pendingArchives; // opened over the main window at its first show

    QPointer<Form17> m_splash;
    QPointer<Form1> m_main;
    QPointer<selection::Form4> m_selection;
    QPointer<unpacking::Form6> m_raceDataUnpacking;
    QPointer<unpacking::Form9> m_resultsUnpacking;
    QPointer<Form13> m_settings;
    QPointer<Form16> m_version;
    QPointer<QTextBrowser> m_help;
    QPointer<board::Form14> m_board;
    QPointer<backtest::BacktestWindow> m_backtest;
    QPointer<csvin::CsvImportWindow> m_csvImport;
    QPointer<standardtimes::StandardTimesWindow> m_standardTimes;
    QPointer<ownmarks::OwnMarksWindow> m_ownMarks;
    QPointer<ledger::LedgerWindow> m_ledger;
    QPointer<stats::StatsWindow> m_stats;
    own::Store m_own;

    QPointer<Form2> m_raceCard;
    QPointer<Form7> m_horse;
    QPointer<Form18> m_pastRun;
    QPointer<Form5> m_person;
    QPointer<Form10> m_raceResults;
    QPointer<Form12> m_tickets;
    QPointer<Form11> m_graph;
};

} // namespace ts::shell

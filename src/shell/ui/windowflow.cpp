#include "shell/ui/windowflow.h"

#include "analysis/ui/backtestwindow.h"
#include "analysis/ui/standardtimeswindow.h"
#include "analysis/ui/form10.h"
#include "analysis/ui/form11.h"
#include "analysis/ui/form12.h"
#include "analysis/ui/form14.h"
#include "analysis/ui/form18.h"
#include "analysis/ui/form2.h"
#include "analysis/ui/form5.h"
#include "analysis/ui/form7.h"
#include "analysis/ui/ledgerwindow.h"
#include "analysis/ui/statswindow.h"
#include "analysis/ui/ownmarkswindow.h"
#include "datastore/openday.h"
#include "datastore/ui/form4.h"
#include "import/incoming.h"
#include "csv/ui/csvimportwindow.h"
#include "import/ui/form6.h"
#include "import/ui/form9.h"
#include "platform/datatree.h"
#include "platform/ui/geometry.h"
#include "platform/ui/help.h"
#include "platform/ui/messages.h"
#include "shell/ui/form1.h"
#include "shell/ui/form13.h"
#include "shell/ui/form16.h"
#include "shell/ui/form17.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextBrowser>

namespace ts::shell {

namespace {

// A window's ヘルプ (F1) opens the help file at the window's own page.
template <class W> void connectHelpOf(WindowFlow* flow, W* w)
{
    QObject::connect(w, &W::helpRequested, flow, [flow, w] { flow->showHelp(w, u8(W::HelpPage)); });
}

// Shows the window on top and gives it the focus.
template <class W> W* present(W* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// Whether `window` is on screen: a window closed by the user is hidden at once but deleted only
// later, and is taken as gone, so that asking for it again brings up a new one.
template <class W> bool isOpen(const QPointer<W>& window) { return window && !window->isHidden(); }

bool validRunner(const RaceView& race, int runner) { return runner >= 1 && runner <= int(race.runner.size()); }
} // namespace

WindowFlow::WindowFlow() = default;

WindowFlow::~WindowFlow()
{
    // Tracking pointers: a window deleted with its owner is skipped.
    const QList<QPointer<QWidget>> windows = detailWindows()
        + QList<QPointer<QWidget>>{m_board.data(), m_selection.data(), m_raceDataUnpacking.data(),
                                   m_resultsUnpacking.data(), m_settings.data(), m_version.data(), m_help.data(),
                                   m_main.data(), m_splash.data(), m_backtest.data(), m_csvImport.data(),
                                   m_standardTimes.data(), m_ownMarks.data(), m_ledger.data(), m_stats.data()};
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
}

void WindowFlow::start(const QString& archive)
{
    if (!archive.isEmpty())
        m_pendingArchives << archive;
    m_splash = new Form17;
    connect(m_splash, &Form17::finished, this, &WindowFlow::showMainWindow);
    m_splash->show();
    // An existing folder is not an error.
    fs::createFolder(root::kaisai());
    fs::createFolder(root::seiseki());
}

Form1* WindowFlow::showMainWindow()
{
    if (!isOpen(m_main)) {
        m_main = new Form1;
        connect(m_main, &Form1::openDayRequested, this, [this] { showSelection(m_main); });
        connect(m_main, &Form1::raceDataRequested, this, &WindowFlow::showRaceDataUnpacking);
        connect(m_main, &Form1::resultsRequested, this, &WindowFlow::showResultsUnpacking);
        connect(m_main, &Form1::settingsRequested, this, &WindowFlow::showSettings);
        connect(m_main, &Form1::helpRequested, this, [this] { showHelp(m_main); });
        connect(m_main, &Form1::versionRequested, this, [this] { showVersion(m_main); });
        connect(m_main, &Form1::endRequested, this, &WindowFlow::endProgram);
        connect(m_main, &Form1::backtestRequested, this, &WindowFlow::showBacktest);
        connect(m_main, &Form1::csvImportRequested, this, &WindowFlow::showCsvImport);
        connect(m_main, &Form1::standardTimesRequested, this, &WindowFlow::showStandardTimes);
        connect(m_main, &Form1::ledgerRequested, this, &WindowFlow::showLedger);
        connect(m_main, &Form1::statsRequested, this, &WindowFlow::showStats);
    }
    present(m_main.data());
    for (const QString& archive : std::exchange(m_pendingArchives, {}))
        openArchive(archive);
    return m_main;
}

void WindowFlow::activate(const QString& archive)
{
    if (isOpen(m_splash) && !m_main) {
        if (!archive.isEmpty())
            m_pendingArchives << archive;
        present(m_splash.data());
        return;
    }
    if (isOpen(m_board))
        present(m_board.data());
    else
        showMainWindow();
    if (!archive.isEmpty())
        openArchive(archive);
}

void WindowFlow::showSelection(QWidget* owner)
{
    const openday::ReferenceResult r = openday::openReferenceFiles(m_files);
    if (r != openday::ReferenceResult::Opened) {
        ui::warn(owner, openday::message(r));
        return;
    }
    // Not owned by the main window, which is closed once a day is open.
    if (!isOpen(m_selection)) {
        m_selection = new selection::Form4(m_files);
        connect(m_selection, &selection::Form4::dayOpened, this, &WindowFlow::showBoard);
    }
    m_selection->offerRacecourses();
    present(m_selection.data());
}

board::Form14* WindowFlow::showBoard()
{
    using board::Form14;
    if (!isOpen(m_board)) {
        m_board = new Form14(m_files);
        Form14* b = m_board;
        connect(b, &Form14::raceChanging, this, &WindowFlow::closeDetails);
        connect(b, &Form14::raceCardRequested, this, &WindowFlow::showRaceCard);
        connect(b, &Form14::horseRequested, this, &WindowFlow::showHorse);
        connect(b, &Form14::pastRunRequested, this, &WindowFlow::showPastRun);
        connect(b, &Form14::personRequested, this, &WindowFlow::showPerson);
        connect(b, &Form14::resultsRequested, this, &WindowFlow::showRaceResults);
        connect(b, &Form14::ticketsRequested, this, &WindowFlow::showTickets);
        connect(b, &Form14::graphRequested, this, &WindowFlow::showGraph);
        connect(b, &Form14::backRequested, this, &WindowFlow::backToMain);
        connect(b, &Form14::endRequested, this, &WindowFlow::endProgram);
        connect(b, &Form14::helpRequested, this, [this, b] { showHelp(b); });
        connect(b, &Form14::versionRequested, this, [this, b] { showVersion(b); });
        connect(b, &Form14::backtestRequested, this, &WindowFlow::showBacktest);
        connect(b, &Form14::ownMarksRequested, this, &WindowFlow::showOwnMarks);
        connect(b, &Form14::ledgerRequested, this, &WindowFlow::showLedger);
        connect(b, &Form14::statsRequested, this, &WindowFlow::showStats);
        connect(b, &Form14::ownMarkRequested, this, &WindowFlow::setOwnMark);
        connect(b, &Form14::raceShown, this, [this, b](const RaceView& race) {
            b->showOwnMarks(ownStore().marks(race.day, race.race));
            if (m_ownMarks)
                m_ownMarks->showRace(race);
        });
        connect(b, &Form14::runnerSelected, this, [this](int runner) {
            if (m_ownMarks)
                m_ownMarks->selectRunner(runner);
        });
    }
    present(m_board.data());
    if (m_main)
        m_main->close();
    return m_board;
}

void WindowFlow::backToMain()
{
    m_files.closeAll();
    showMainWindow();
    closeDetails();
    if (m_ownMarks)
        m_ownMarks->close();
    if (m_board)
        m_board->close();
}

unpacking::UnpackWindow* WindowFlow::showRaceDataUnpacking()
{
    if (!isOpen(m_raceDataUnpacking))
        m_raceDataUnpacking = new unpacking::Form6(m_main);
    return present(m_raceDataUnpacking.data());
}

unpacking::UnpackWindow* WindowFlow::showResultsUnpacking()
{
    if (!isOpen(m_resultsUnpacking))
        m_resultsUnpacking = new unpacking::Form9(m_main);
    return present(m_resultsUnpacking.data());
}

void WindowFlow::openArchive(const QString& path)
{
    const import::Incoming in = import::bringIn(path);
    switch (in.arrival) {
    case import::Arrival::NotAnArchive:
    case import::Arrival::Failed:
        ui::warn(m_main, in.text);
        return;
    case import::Arrival::NameTaken:
        ui::warn(m_main, in.text);
        break;
    case import::Arrival::Copied:
    case import::Arrival::AlreadyThere:
        break;
    }
    unpacking::UnpackWindow* w =
        *in.kind == import::Kind::RaceData ? showRaceDataUnpacking() : showResultsUnpacking();
    w->select(in.name);
}

Form13* WindowFlow::showSettings(bool modal)
{
    if (!isOpen(m_settings)) {
        m_settings = new Form13(m_files, modal ? m_main.data() : nullptr);
        if (modal)
            m_settings->setWindowModality(Qt::ApplicationModal);
    }
    return present(m_settings.data());
}

Form16* WindowFlow::showVersion(QWidget* owner)
{
    if (!isOpen(m_version)) {
        m_version = new Form16(owner);
        m_version->setWindowModality(Qt::ApplicationModal);
    }
    m_version->show();
    return m_version;
}

void WindowFlow::showHelp(QWidget* owner, const QString& page) { ui::showHelp(m_help, owner, page); }

void WindowFlow::endProgram()
{
    m_files.closeAll();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

backtest::BacktestWindow* WindowFlow::showBacktest()
{
    if (!isOpen(m_backtest)) {
        m_backtest = new backtest::BacktestWindow;
        connectHelpOf(this, m_backtest.data());
        ui::placeOnScreen(m_backtest, 2, 2);
    }
    return present(m_backtest.data());
}

csvin::CsvImportWindow* WindowFlow::showCsvImport()
{
    if (!isOpen(m_csvImport)) {
        m_csvImport = new csvin::CsvImportWindow;
        connectHelpOf(this, m_csvImport.data());
        ui::placeOnScreen(m_csvImport, 2, 2);
    }
    return present(m_csvImport.data());
}

standardtimes::StandardTimesWindow* WindowFlow::showStandardTimes()
{
    if (!isOpen(m_standardTimes)) {
        m_standardTimes = new standardtimes::StandardTimesWindow;
        connectHelpOf(this, m_standardTimes.data());
        ui::placeOnScreen(m_standardTimes, 2, 2);
    }
    return present(m_standardTimes.data());
}

own::Store& WindowFlow::ownStore()
{
    m_own.setRoot(root::dir());
    return m_own;
}

ownmarks::OwnMarksWindow* WindowFlow::showOwnMarks()
{
    if (!isOpen(m_ownMarks)) {
        m_ownMarks = new ownmarks::OwnMarksWindow(ownStore());
        connect(m_ownMarks, &ownmarks::OwnMarksWindow::changed, this, [this] {
            if (m_board && m_board->race())
                m_board->showOwnMarks(ownStore().marks(m_board->race()->day, m_board->race()->race));
            if (m_ledger)
                m_ledger->refresh();
        });
        connectHelpOf(this, m_ownMarks.data());
        if (m_board && m_board->race())
            m_ownMarks->showRace(*m_board->race());
        if (m_board)
            ui::placeBeside(m_ownMarks, m_board); // it follows the board: both in view
        else
            ui::placeOnScreen(m_ownMarks, 2, 2);
    }
    return present(m_ownMarks.data());
}

ledger::LedgerWindow* WindowFlow::showLedger()
{
    if (!isOpen(m_ledger)) {
        m_ledger = new ledger::LedgerWindow(ownStore());
        connectHelpOf(this, m_ledger.data());
        ui::placeOnScreen(m_ledger, 2, 2);
    } else {
        m_ledger->refresh(); // results filed since it opened settle their bets
    }
    return present(m_ledger.data());
}

stats::StatsWindow* WindowFlow::showStats()
{
    if (!isOpen(m_stats)) {
        m_stats = new stats::StatsWindow;
        connect(m_stats, &stats::StatsWindow::raceRequested, this,
                [this](const QString& day, int race) { showRaceOnBoard(m_stats, day, race); });
        ui::placeOnScreen(m_stats, 2, 2);
    }
    return present(m_stats.data());
}

void WindowFlow::showRaceOnBoard(QWidget* owner, const QString& day, int race)
{
    const QString card = openday::findCardFile(day);
    if (card.isEmpty()) {
        ui::warn(owner, u8("出馬表ファイルがありません: ") + day);
        return;
    }
    // Another day: the board and the windows of its race go, as when a day is opened anew.
    closeDetails();
    if (m_ownMarks)
        m_ownMarks->close();
    delete m_board.data();
    const openday::ReferenceResult r = openday::openReferenceFiles(m_files);
    if (r != openday::ReferenceResult::Opened) {
        ui::warn(owner, openday::message(r));
        return;
    }
    const QFileInfo file(card);
    if (openday::openDay(m_files, file.absolutePath() + u'/', file.fileName()) != openday::DayResult::Opened) {
        ui::warn(owner, u8("馬ファイルがありません: ") + day);
        return;
    }
    showBoard()->selectRace(race);
}

void WindowFlow::setOwnMark(const RaceView& race, int runner, own::Mark mark)
{
    if (!validRunner(race, runner))
        return;
    if (!ownStore().setMark(race.day, race.race, runner, mark))
        ui::warn(m_board, m_own.error());
    if (m_board)
        m_board->showOwnMarks(m_own.marks(race.day, race.race)); // what the store holds, also after a failure
    if (m_ownMarks)
        m_ownMarks->refresh();
    if (m_ledger)
        m_ledger->refresh(); // its filter of the user's marks

}

void WindowFlow::showRaceCard()
{
    if (!isOpen(m_raceCard))
        m_raceCard = new Form2(m_files);
    present(m_raceCard.data());
}

void WindowFlow::showHorse(const RaceView& race, int runner)
{
    if (!validRunner(race, runner))
        return;
    if (!isOpen(m_horse)) {
        m_horse = new Form7(m_files);
        connect(m_horse, &Form7::helpRequested, this, [this] { showHelp(m_horse); });
    }
    m_horse->show();
    m_horse->fill(race, runner);
    present(m_horse.data());
}

void WindowFlow::showPastRun(const RaceView& race, int runner, int run)
{
    if (!validRunner(race, runner) || run < 1 || run > 5)
        return;
    if (!isOpen(m_pastRun))
        m_pastRun = new Form18(m_files);
    m_pastRun->fill(race, runner, run);
    m_pastRun->show();
    m_pastRun->raise();
}

void WindowFlow::showPerson(const RaceView& race, int runner, bool trainer)
{
    if (!validRunner(race, runner))
        return;
    if (!isOpen(m_person)) {
        m_person = new Form5(m_files);
        connect(m_person, &Form5::helpRequested, this, [this] { showHelp(m_person); });
    }
    m_person->show();
    m_person->fill(race, runner, trainer);
    present(m_person.data());
}

void WindowFlow::showRaceResults(const RaceView& race)
{
    if (!isOpen(m_raceResults))
        m_raceResults = new Form10(m_files, race);
    present(m_raceResults.data());
}

void WindowFlow::showTickets(const RaceView& race)
{
    if (!isOpen(m_tickets))
        m_tickets = new Form12(m_files, race);
    present(m_tickets.data());
}

void WindowFlow::showGraph(const RaceView& race)
{
    if (!isOpen(m_graph))
        m_graph = new Form11(race);
    present(m_graph.data());
}

void WindowFlow::closeDetails()
{
    for (const QPointer<QWidget>& w : detailWindows())
        if (w)
            w->close();
}

QList<QPointer<QWidget>> WindowFlow::detailWindows() const
{
    return {m_raceCard.data(),    m_horse.data(),   m_pastRun.data(), m_person.data(),
            m_raceResults.data(), m_tickets.data(), m_graph.data()};
}

} // namespace ts::shell

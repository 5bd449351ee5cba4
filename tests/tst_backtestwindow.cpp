// The backtest window: its tables and charts against the core's figures, its filters, a run on its
// own thread (refused twice at once, stopped by closing the window) and the menus that open it.
#include "analysis/backtest/backtest.h"
#include "analysis/backtest/report.h"
#include "analysis/ui/backtestwindow.h"
#include "analysis/ui/form14.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "shell/ui/form1.h"
#include "shell/ui/windowflow.h"
#include "support/backtestdays.h"
#include "support/ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QAreaSeries>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QLineSeries>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>

using namespace ts;
using namespace ts::fixture;
using namespace ts::model;
using backtest::BacktestWindow;

namespace {


// Runs the window with its filters as set and waits for the figures.
bool runToEnd(BacktestWindow& w)
{
    QSignalSpy done(&w, &BacktestWindow::finished);
    return w.start() && done.wait(30000);
}

backtest::Report coreRun(const backtest::Options& options)
{
    FileTable files;
    backtest::Report report;
    backtest::run(files, options, report);
    return report;
}

// The table's headings and cells, as the core words them.
backtest::Table shown(const QTableWidget* t)
{
    backtest::Table out;
    for (int c = 0; c < t->columnCount(); ++c)
        out.headings << t->horizontalHeaderItem(c)->text();
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < t->columnCount(); ++c)
            row << t->item(r, c)->text();
        out.rows.push_back(row);
    }
    return out;
}

void selectData(QComboBox* c, const QVariant& data)
{
    const int i = c->findData(data);
    QVERIFY2(i >= 0, qPrintable(c->objectName()));
    c->setCurrentIndex(i);
}

QList<BacktestWindow*> backtestWindows()
{
    QList<BacktestWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<BacktestWindow*>(w); b && b->isVisible())
            out << b;
    return out;
}

} // namespace

Q_DECLARE_METATYPE(ts::backtest::Filter)

class TstBacktestWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { fixture::startFlow(); }
    void cleanup() { fixture::endFlow(); }

    // The tables show the core's wording and figures, cell for cell, and the hand-counted totals.
    void tablesAgreeWithTheCore()
    {
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        BacktestWindow w;
        QVERIFY(runToEnd(w));
        const backtest::Report core = coreRun({});
        QCOMPARE(w.report().total.races, 4);
        QCOMPARE(w.report().total.days, 2);
        const backtest::Table marks = shown(w.marks), tickets = shown(w.tickets);
        const backtest::Table coreMarks = backtest::marksTable(core.total, core.returns);
        const backtest::Table coreTickets = backtest::ticketsTable(core.total, core.returns);
        QCOMPARE(marks.headings, coreMarks.headings);
        QCOMPARE(marks.rows, coreMarks.rows);
        QCOMPARE(tickets.headings, coreTickets.headings);
        QCOMPARE(tickets.rows, coreTickets.rows);
        // ◎ won races 1 and 3 of four and was second in the others; so did the favourite (250 + 310).
        // Wilson: 2 of 4 is 15.0 to 85.0 %, 4 of 4 is 51.0 to 100 %.
        const QString winReturn95 = backtest::intervalText(core.returns.rate[backtest::MarkWin + backtest::Honmei]);
        QCOMPARE(marks.rows[0], (QStringList{u8("◎"), u"4"_qs, u"2"_qs, u"50.0%"_qs, u"15.0-85.0"_qs, u"4"_qs,
                                             u"100.0%"_qs, u"51.0-100.0"_qs, u"4"_qs, u"100.0%"_qs, u"51.0-100.0"_qs,
                                             u"140.0%"_qs, winReturn95}));
        QCOMPARE(tickets.rows[2][0], u8("単勝 1番人気"));
        const QString favourite95 = backtest::intervalText(core.returns.rate[backtest::FavouriteWin]);
        QCOMPARE(tickets.rows[2].mid(1), (QStringList{u"4"_qs, u"2"_qs, u"50.0%"_qs, u"15.0-85.0"_qs, u8("¥400"),
                                                      u8("¥560"), u"140.0%"_qs, favourite95}));
        QCOMPARE(w.status->text(), backtest::summaryText(core));
    }

    // Each filter of the window narrows the races as the core's filter does.
    void filters_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("races");
        QTest::newRow("period") << u"period"_qs << QVariant() << 2;
        QTest::newRow("course") << u"course"_qs << QVariant(u8("中山")) << 2;
        QTest::newRow("surface") << u"surface"_qs << QVariant(0) << 2;   // 芝
        QTest::newRow("distance") << u"distance"_qs << QVariant(0) << 1; // 1000-1300m
        QTest::newRow("class") << u"class"_qs << QVariant(6) << 1;       // オープン
        QTest::newRow("course and surface") << u"course surface"_qs << QVariant() << 1;
    }
    void filters()
    {
        QFETCH(QString, control);
        QFETCH(QVariant, value);
        QFETCH(int, races);
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        BacktestWindow w;
        if (control == u"period") {
            w.period->setChecked(true);
            w.from->setDate(QDate(1996, 10, 1));
            w.to->setDate(QDate(1996, 10, 31));
        } else if (control == u"course surface") {
            selectData(w.course, u8("中山"));
            selectData(w.surface, 0);
        } else {
            selectData(w.findChild<QComboBox*>(control), value);
        }
        QVERIFY(runToEnd(w));
        QCOMPARE(w.report().total.races, races);
        QCOMPARE(w.returnLines[BacktestWindow::WinLine]->count(), races);
        // The period's dates stay out of the filter until it is ticked.
        w.period->setChecked(false);
        QVERIFY(runToEnd(w));
        QCOMPARE(w.report().total.races, control == u"period" ? 4 : races);
    }

    // A period that ends before it begins starts no run, and says why.
    void periodTheWrongWayRound()
    {
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        BacktestWindow w;
        w.period->setChecked(true);
        w.from->setDate(QDate(1996, 12, 1));
        w.to->setDate(QDate(1996, 10, 1));
        QVERIFY(!w.start());
        QVERIFY(!w.isRunning());
        QCOMPARE(w.status->text(), u8("期間の始めが終わりより後です"));
        w.to->setDate(QDate(1996, 12, 31));
        QVERIFY(runToEnd(w));
        QCOMPARE(w.report().total.races, 2);
    }

    // The bar chart has one entry per group of the chosen breakdown, the core's groups with their
    // ◎ rates, and follows the chooser without a new run.
    void breakdown_data()
    {
        QTest::addColumn<int>("key");
        for (std::size_t k = 0; k < backtest::Keys.size(); ++k)
            QTest::newRow(qPrintable(backtest::keyName(backtest::Keys[k]))) << int(k);
    }
    void breakdown()
    {
        QFETCH(int, key);
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        BacktestWindow w;
        QVERIFY(runToEnd(w));
        w.breakdown->setCurrentIndex(key);
        backtest::Options options;
        options.by = backtest::Keys[std::size_t(key)];
        const backtest::Report core = coreRun(options);
        QVERIFY(!core.groups.empty());

        const QList<QBarSet*> sets = w.rateBars->barSets();
        QCOMPARE(sets.size(), 2);
        const auto* axis = static_cast<QBarCategoryAxis*>(w.rates->chart()->axes(Qt::Horizontal).front());
        QCOMPARE(axis->count(), int(core.groups.size()));
        // Each group with its ◎ runners under its name, and the Wilson intervals as whiskers.
        QCOMPARE(w.rateIntervals().size(), core.groups.size());
        for (std::size_t g = 0; g < core.groups.size(); ++g) {
            const backtest::MarkCounts& h = core.groups[g].figures.marks[backtest::Honmei];
            QCOMPARE(axis->at(int(g)), core.groups[g].key.label + u"<br>" + QString::number(h.runners) + u8("頭"));
            QCOMPARE(sets[0]->at(int(g)), 100.0 * h.wins / h.runners);
            QCOMPARE(sets[1]->at(int(g)), 100.0 * h.top3 / h.runners);
            QCOMPARE(w.rateIntervals()[g][0], backtest::wilson(h.wins, h.runners));
            QCOMPARE(w.rateIntervals()[g][1], backtest::wilson(h.top3, h.runners));
        }
        for (const QBarSet* s : sets)
            QCOMPARE(s->count(), int(core.groups.size()));
    }

    // One point per counted race in date order, the return so far: 単勝 推奨 buys places 1 and 2
    // of the order, 200 yen a race; the first won races 1 (250) and 3 (310), the second race 4 (400).
    // A point stands at its day, a day's races a thirteenth of a day apart.
    void cumulativeReturn()
    {
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        BacktestWindow w;
        QVERIFY(runToEnd(w));
        constexpr double Day = 24.0 * 60 * 60 * 1000;
        const auto at = [&](QDate d, int race) { return double(QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch()) + race * Day / 13; };
        const QList<QPointF> win = w.returnLines[BacktestWindow::WinLine]->points();
        QCOMPARE(win.size(), 4);
        QCOMPARE(win[0], QPointF(at(QDate(1996, 10, 5), 1), 125.0));
        QCOMPARE(win[1], QPointF(at(QDate(1996, 10, 5), 2), 100.0 * 250 / 400));
        QCOMPARE(win[2], QPointF(at(QDate(1996, 12, 5), 1), 100.0 * 560 / 600));
        QCOMPARE(win[3], QPointF(at(QDate(1996, 12, 5), 2), 120.0));
        QCOMPARE(w.report().total.win.payback, 960);
        for (int l = 0; l < BacktestWindow::LineCount; ++l)
            QVERIFY(!w.returnLines[l]->name().isEmpty());
        // The break-even line across the dates; the band of 単勝 推奨 around its line at each of
        // its points, ending on the table's interval but for the fewer resamples.
        QCOMPARE(w.breakEven->points(), (QList<QPointF>{{win[0].x() - Day, 100}, {win[3].x() + Day, 100}}));
        const auto* dates = qobject_cast<QDateTimeAxis*>(w.returns->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(dates);
        QCOMPARE(dates->min().date(), QDate(1996, 10, 4));
        QCOMPARE(dates->max().date(), QDate(1996, 12, 6));
        const QList<QPointF> low = w.returnBand->lowerSeries()->points(), high = w.returnBand->upperSeries()->points();
        QCOMPARE(low.size(), 4);
        QCOMPARE(high.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(low[i].x(), win[i].x());
            QVERIFY(low[i].y() <= win[i].y() && win[i].y() <= high[i].y());
        }
        QCOMPARE(w.splitLine->count(), 0); // no split
        QVERIFY(w.versus->text().startsWith(u8("推奨単勝 − 1番人気: ")));
        QVERIFY(w.partsHint->isVisibleTo(w.partsHint->parentWidget()));
        // A run that counts nothing empties the chart.
        selectData(w.course, u8("札幌"));
        QVERIFY(runToEnd(w));
        QCOMPARE(w.returnLines[BacktestWindow::WinLine]->count(), 0);
    }

    // A split date counts the days before it and from it on apart: the parts table beside the whole,
    // named by the full date, and the split marked on the returns chart.
    void splitParts()
    {
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        BacktestWindow w;
        w.show();
        w.splitAt->setChecked(true);
        w.split->setDate(QDate(1996, 12, 1));
        QVERIFY(runToEnd(w));
        w.resultTabs->setCurrentIndex(1);
        QVERIFY(w.parts->isVisible());
        QVERIFY(!w.partsHint->isVisible());
        backtest::Options options;
        options.filter.split = 19961201;
        const backtest::Report core = coreRun(options);
        const backtest::Table parts = shown(w.parts), coreParts = backtest::partsTable(core);
        QCOMPARE(parts.headings, coreParts.headings);
        QCOMPARE(parts.rows.size(), std::size_t(3));
        for (std::size_t r = 0; r < parts.rows.size(); ++r)
            QCOMPARE(parts.rows[r].mid(1), coreParts.rows[r].mid(1));
        QCOMPARE(parts.rows[0].mid(0, 2), (QStringList{u8("1996/12/01 前"), u"2"_qs}));
        QCOMPARE(parts.rows[1].mid(0, 2), (QStringList{u8("1996/12/01 以降"), u"2"_qs}));
        QCOMPARE(parts.rows[2][0], coreParts.rows[2][0]);
        QCOMPARE(w.partsVersus->text().count(u'\n'), 3);
        QVERIFY(w.partsVersus->text().startsWith(u8("1996/12/01 前  ")));
        QCOMPARE(w.splitLine->name(), u8("分割 1996/12/01"));
        QCOMPARE(w.splitLine->count(), 2);
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(w.splitLine->at(0).x())).date(), QDate(1996, 12, 1));
        w.splitAt->setChecked(false);
        QVERIFY(runToEnd(w));
        QVERIFY(!w.parts->isVisible());
        QVERIFY(w.partsHint->isVisible());
        QCOMPARE(w.splitLine->count(), 0);
    }

    // Until the user picks one, the split halves the filed days: of 5 October and 5 December, the
    // later starts the second half. A date picked stays.
    void splitDefaultsToTheMiddle()
    {
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        BacktestWindow w;
        w.splitAt->setChecked(true);
        QCOMPARE(w.split->date(), QDate(1996, 12, 5));
        w.split->setDate(QDate(1996, 11, 1));
        w.splitAt->setChecked(false);
        w.splitAt->setChecked(true);
        QCOMPARE(w.split->date(), QDate(1996, 11, 1));
    }

    // Another standard-time file: read for the run when chosen and readable, refused otherwise.
    void otherStandardTimes()
    {
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        BacktestWindow w;
        w.otherStandard->setChecked(true);
        w.standardFile->setText(root.filePath(u"none.yes"_qs));
        QVERIFY(!w.start());
        QVERIFY(w.status->text().startsWith(u8("基準Ｔﾌｧｲﾙが読めません")));
        QTemporaryDir elsewhere;
        const QString copy = elsewhere.filePath(u"copy.yes"_qs);
        QVERIFY(QFile::copy(root.filePath(u8(StandardTimeName)), copy));
        QVERIFY(QFile::remove(root.filePath(u8(StandardTimeName))));
        w.standardFile->setText(copy);
        QVERIFY(runToEnd(w));
        QCOMPARE(w.report().total.races, 4);
        // Without it the root's file is needed again, and it is gone.
        w.otherStandard->setChecked(false);
        QVERIFY(runToEnd(w));
        QCOMPARE(w.report().total.races, 0);
        QCOMPARE(w.status->text(), openday::message(openday::ReferenceResult::NoStandardTimeFile));
    }

    // A second run is refused while one goes; closing the window mid-run stops it and leaves the
    // open data set alone; a new window then runs as before.
    void runWhileRunning()
    {
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        QVERIFY(root.openDay(fixture::files(), MixedDays().tokyo));
        // Many more days, so that the run is still going when the window closes.
        const MixedDays mixed;
        for (int course = 1; course <= 10; ++course)
            for (int kai = 5; kai <= 9; ++kai)
                for (int nithi = 1; nithi <= 8; ++nithi) {
                    RaceDay d = mixed.tokyo;
                    d.course = digitsOf(course, 2);
                    d.kai = QString::number(kai);
                    d.nithi = QString::number(nithi);
                    QVERIFY(root.fileDay(d, mixed.tokyoResults));
                }
        QPointer<BacktestWindow> w = new BacktestWindow;
        w->show();
        QVERIFY(w->start());
        QVERIFY(w->isRunning());
        QVERIFY(!w->start());
        QVERIFY(!w->runButton->isEnabled());
        QVERIFY(w->stopButton->isEnabled());
        QVERIFY(QApplication::overrideCursor());
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(fixture::files().file(CardFileNo)); // the board's day stays open

        BacktestWindow again;
        QVERIFY(runToEnd(again));
        QCOMPARE(again.report().total.days, 402);
        QVERIFY(again.runButton->isEnabled());
        QVERIFY(!again.stopButton->isEnabled());
    }

    // Stopping keeps what was counted and says so.
    void stopKeepsTheCount()
    {
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        BacktestWindow w;
        QSignalSpy done(&w, &BacktestWindow::finished);
        QVERIFY(w.start());
        w.stopButton->click();
        QVERIFY(done.wait(30000));
        QVERIFY(w.status->text().startsWith(u8("中止  バックテスト")));
    }

    // On a laptop's screen, 1366×768 at 1× (and 2560×1440 at 2×: tst_backtestwindow_at_2x), less a
    // title bar and a panel: the window fits before a run and after one started by a click on 実行,
    // every control in view, and every table of every tab whole without scrolling.
    void fitsALaptop()
    {
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        BacktestWindow w;
        const qreal ratio = qApp->devicePixelRatio();
        const QSize screen = ratio >= 2 ? QSize(2560, 1440) : QSize(1366, 768);
        const QSize room(int(screen.width() / ratio), int(screen.height() / ratio) - 64);
        QVERIFY2(w.minimumSizeHint().width() <= room.width() && w.minimumSizeHint().height() <= room.height(),
                 qPrintable(u"%1x%2"_qs.arg(w.minimumSizeHint().width()).arg(w.minimumSizeHint().height())));
        w.resize(room);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.results->currentWidget(), w.emptyHint); // before a run: what to do
        QVERIFY(!w.progress->isVisible());

        w.splitAt->setChecked(true);
        w.split->setDate(QDate(1996, 12, 1));
        QSignalSpy done(&w, &BacktestWindow::finished);
        QTest::mouseClick(w.runButton, Qt::LeftButton);
        QVERIFY(done.wait(30000));
        QCOMPARE(w.size(), room); // a run never grows it
        QCOMPARE(w.results->currentWidget(), w.resultTabs);

        const auto whole = [](QWidget* c, QWidget* in) {
            return c->isVisible() && in->rect().contains(QRect(c->mapTo(in, QPoint(0, 0)), c->size()));
        };
        for (QWidget* c : std::initializer_list<QWidget*>{w.period, w.from, w.to, w.course, w.surface, w.distance,
                                                          w.raceClass, w.splitAt, w.split, w.otherStandard,
                                                          w.standardFile, w.browseStandard, w.runButton, w.stopButton,
                                                          w.helpButton, w.progress, w.status, w.resultTabs})
            QVERIFY2(whole(c, &w), qPrintable(c->objectName()));
        const std::vector<std::vector<QWidget*>> tabs = {{w.marks, w.tickets, w.versus},
                                                         {w.parts, w.partsVersus},
                                                         {w.returns},
                                                         {w.breakdown, w.rates},
                                                         {w.ownSummary, w.ownMarks, w.ownWins}};
        for (int t = 0; t < int(tabs.size()); ++t) {
            w.resultTabs->setCurrentIndex(t);
            QWidget* page = w.resultTabs->currentWidget();
            if (auto* area = qobject_cast<QScrollArea*>(page)) {
                QVERIFY2(area->horizontalScrollBar()->maximum() == 0, qPrintable(w.resultTabs->tabText(t)));
                QVERIFY2(area->verticalScrollBar()->maximum() == 0, qPrintable(w.resultTabs->tabText(t)));
                page = area->viewport();
            }
            for (QWidget* c : tabs[std::size_t(t)])
                QVERIFY2(whole(c, page), qPrintable(w.resultTabs->tabText(t) + u' ' + c->objectName()));
        }
    }

    // A click on a date field's year, then typing, replaces the year, as Tab and typing does.
    void dateFieldTakesTyping()
    {
        BacktestWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.splitAt->setChecked(true);
        w.split->setDate(QDate(2000, 1, 1));
        auto* text = w.split->findChild<QLineEdit*>();
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->fontMetrics().horizontalAdvance(u"20"_qs), text->height() / 2));
        QTest::keyClicks(text, u"2003"_qs);
        QCOMPARE(w.split->date(), QDate(2003, 1, 1));
    }

    // The menu entries appended to the main window and the board open one backtest window.
    void openedFromTheMenus()
    {
        FixtureRoot root;
        QVERIFY(MixedDays().file(root));
        shell::Form1* main = fixture::flow().showMainWindow();
        QVERIFY(main);
        QCOMPARE(main->Yosou->actions().at(1), main->Backtest); // after 予想(F1), before 収支…
        QCOMPARE(main->Backtest->text(), u8("バックテスト…"));
        main->Backtest->trigger();
        QCOMPARE(backtestWindows().size(), 1);
        QCOMPARE(backtestWindows().front()->windowTitle(), u8("バックテスト (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
        main->Backtest->trigger();
        QCOMPARE(backtestWindows().size(), 1);
        backtestWindows().front()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(backtestWindows().size(), 0);

        QVERIFY(root.openDay(fixture::files(), MixedDays().tokyo));
        QAction* entry = fixture::flow().showBoard()->findChild<QAction*>(u"Backtest"_qs);
        QVERIFY(entry);
        QCOMPARE(entry->text(), u8("バックテスト…"));
        entry->trigger();
        QCOMPARE(backtestWindows().size(), 1);
    }
};

QTEST_MAIN(TstBacktestWindow)
#include "tst_backtestwindow.moc"

// The window 条件別成績 driven as a user does: a key chosen from the list, the table sorted by a
// column, a group's races listed and one opened on the board; the pivot shaded against the baseline;
// 中止 during the first pass; the entries appended to the main window's and the board's menus.
#include "analysis/ui/form14.h"
#include "analysis/ui/statswindow.h"
#include "model/demodata.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "shell/ui/form1.h"
#include "shell/ui/windowflow.h"
#include "support/fixtureroot.h"
#include "support/ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ts;
using namespace ts::fixture;

namespace {

bool runToEnd(stats::StatsWindow& w)
{
    if (!w.start())
        return false;
    QDeadlineTimer deadline(60000);
    while (w.isRunning() && !deadline.hasExpired())
        QTest::qWait(10);
    return !w.isRunning();
}

// Double-clicks the cell as the user would.
void doubleClick(QTableWidget* t, int row, int column)
{
    const QRect cell = t->visualItemRect(t->item(row, column));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cell.center());
}

QList<stats::StatsWindow*> statsWindows()
{
    QList<stats::StatsWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<stats::StatsWindow*>(w); s && s->isVisible())
            out << s;
    return out;
}

} // namespace

class TstStatsWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { fixture::startFlow(); }
    void cleanup() { fixture::endFlow(); }

    // Frame chosen from the list: one row per frame with the core's counts; sorted by 勝率, the
    // rows and the chart's bars follow; a group double-clicked lists its races, and a race
    // double-clicked opens on the board.
    void chooseSortAndOpen()
    {
        FixtureRoot root;
        QVERIFY(root.fileDay(sampleDay(), sampleResults()));
        stats::StatsWindow* w = fixture::flow().showStats();
        QVERIFY(w);
        w->rowKey->setCurrentIndex(w->rowKey->findData(int(stats::Key::Frame)));
        w->minRunners->setValue(1);
        QVERIFY(runToEnd(*w));

        stats::Facts facts;
        QCOMPARE(stats::load(facts), stats::LoadResult::Loaded);
        stats::Query q;
        q.by = {stats::Key::Frame};
        q.minRunners = 1;
        const stats::Table core = stats::compute(facts, q, {});
        QCOMPARE(w->groups->rowCount(), int(core.groups.size()));
        QCOMPARE(w->groups->rowCount(), 8);
        for (int r = 0; r < 8; ++r) {
            QCOMPARE(w->groups->item(r, 0)->text(), QString::number(r + 1));
            QCOMPARE(w->groups->item(r, 1)->text(), QString::number(core.groups[std::size_t(r)].figures.counts.runners));
            QCOMPARE(w->groups->item(r, 2)->text(), QString::number(core.groups[std::size_t(r)].figures.counts.wins));
        }
        QVERIFY(w->note->text().contains(u8("全体  %1頭").arg(core.baseline.counts.runners)));

        // A click on the 勝率 heading, twice: the highest first.
        const int winColumn = 3;
        QCOMPARE(w->groups->horizontalHeaderItem(winColumn)->text(), u8("勝率"));
        w->groups->horizontalHeader()->setSortIndicator(winColumn, Qt::DescendingOrder);
        QTest::qWait(10);
        for (int r = 1; r < 8; ++r)
            QVERIFY(w->groups->item(r - 1, winColumn)->data(Qt::UserRole).toDouble()
                    >= w->groups->item(r, winColumn)->data(Qt::UserRole).toDouble());
        QBarSet* bars = w->bars->barSets().front();
        QCOMPARE(bars->count(), 8);
        QCOMPARE(bars->at(0), w->groups->item(0, winColumn)->data(Qt::UserRole).toDouble() * 100);

        // The races of the group on the first row.
        const QString frame = w->groups->item(0, 0)->text();
        doubleClick(w->groups, 0, 0);
        const auto races = stats::racesOf(facts, q, {frame}, {});
        QCOMPARE(w->raceList->rowCount(), int(races.size()));
        QVERIFY(races.size() >= 10); // every race but those too small for the frame
        const stats::Race& third = facts.races[std::size_t(races[2].race)];
        QCOMPARE(w->raceList->item(2, 2)->text(), QString::number(third.race));

        doubleClick(w->raceList, 2, 0);
        board::Form14* board = fixture::topLevel<board::Form14>("Form14");
        QVERIFY(board);
        QVERIFY(board->race());
        QCOMPARE(board->race()->day, facts.days[std::size_t(third.day)].name);
        QCOMPARE(board->race()->race, int(third.race));
    }

    // Two keys: rows by frame, columns by surface, each cell the chosen rate and runners, the
    // cells above the baseline shaded green and those below red.
    void pivotShading()
    {
        FixtureRoot root;
        QVERIFY(root.fileDay(sampleDay(), sampleResults()));
        stats::StatsWindow w;
        w.rowKey->setCurrentIndex(w.rowKey->findData(int(stats::Key::Frame)));
        w.columnKey->setCurrentIndex(w.columnKey->findData(int(stats::Key::Surface)));
        w.minRunners->setValue(1);
        QVERIFY(runToEnd(w));
        QCOMPARE(w.groups->columnCount(), 1 + int(w.table().columns.size()));
        QCOMPARE(w.groups->horizontalHeaderItem(1)->text(), u8("芝"));
        QVERIFY(!w.chart->isVisible());
        const double base = *w.table().baseline.counts.winRate();
        int shaded = 0;
        for (const stats::Group& g : w.table().groups) {
            const int row = int(w.table().rows.indexOf(g.key[0])), column = 1 + int(w.table().columns.indexOf(g.key[1]));
            const QTableWidgetItem* cell = w.groups->item(row, column);
            QVERIFY(cell->text().contains(u"(%1)"_s.arg(g.figures.counts.runners)));
            const double rate = *g.figures.counts.winRate();
            const QColor shade = cell->background().color();
            if (rate > base)
                QVERIFY(shade.green() > shade.red());
            else if (rate < base)
                QVERIFY(shade.red() > shade.green());
            shaded += rate != base;
        }
        QVERIFY(shaded > 0);
        // The rate chosen for the cells.
        w.rate->setCurrentIndex(stats::StatsWindow::Top3Rate);
        const stats::Group& first = w.table().groups.front();
        const int row = int(w.table().rows.indexOf(first.key[0])), column = 1 + int(w.table().columns.indexOf(first.key[1]));
        QVERIFY(w.groups->item(row, column)->text().startsWith(QString::number(100 * *first.figures.counts.top3Rate(), 'f', 1)));
    }

    // The filter chosen from the lists narrows the runners as the core's does; a name no runner
    // has is said, and nothing is counted.
    void filter()
    {
        FixtureRoot root;
        QVERIFY(root.fileDay(sampleDay(), sampleResults()));
        stats::StatsWindow w;
        w.rowKey->setCurrentIndex(w.rowKey->findData(int(stats::Key::Frame)));
        w.whereKey->setCurrentIndex(w.whereKey->findData(int(stats::Key::Surface)));
        QCOMPARE(w.whereValue->itemText(0), u8("芝"));
        w.whereValue->setCurrentIndex(1); // ダート
        QVERIFY(runToEnd(w));
        stats::Facts facts;
        QCOMPARE(stats::load(facts), stats::LoadResult::Loaded);
        stats::Query q;
        q.by = {stats::Key::Frame};
        q.where = {{stats::Key::Surface, {u8("ダート")}}};
        QCOMPARE(w.table().baseline.counts.runners, stats::compute(facts, q, {}).baseline.counts.runners);
        QVERIFY(w.table().baseline.counts.runners > 0);

        w.whereKey->setCurrentIndex(w.whereKey->findData(int(stats::Key::Jockey)));
        QVERIFY(w.whereValue->count() > 10); // the jockeys of the days counted
        w.whereValue->setCurrentText(u8("誰でもない"));
        QVERIFY(runToEnd(w));
        QCOMPARE(w.status->text(), u8("条件に合う出走馬がいません: 騎手＝誰でもない"));
    }

    // 中止 while the days are read: nothing is shown, and the next run counts them all.
    void stopDuringTheFirstPass()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY2(model::writeDemoRoot(dir.path(), model::DefaultSeed, &error), qPrintable(error));
        QVERIFY(root::set(dir.path()));
        stats::StatsWindow w;
        QVERIFY(w.start());
        QVERIFY(w.stopButton->isEnabled());
        w.stopButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isRunning(), 60000);
        QCOMPARE(w.status->text(), u8("中止しました"));
        QCOMPARE(w.groups->rowCount(), 0);
        QVERIFY(runToEnd(w));
        QVERIFY(w.status->text().startsWith(u8("284レース")));
        QVERIFY(w.groups->rowCount() > 0);
    }

    // The entries appended to the main window's 予想 menu and the board's 表示 menu open one window.
    void openedFromTheMenus()
    {
        FixtureRoot root;
        QVERIFY(root.fileDay(sampleDay(), sampleResults()));
        shell::Form1* main = fixture::flow().showMainWindow();
        QCOMPARE(main->Yosou->actions().last(), main->Stats);
        QCOMPARE(main->Stats->text(), u8("条件別成績…"));
        main->Stats->trigger();
        main->Stats->trigger();
        QCOMPARE(statsWindows().size(), 1);
        QCOMPARE(statsWindows().front()->windowTitle(), u8("条件別成績 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
        statsWindows().front()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(statsWindows().size(), 0);

        QVERIFY(root.openDay(fixture::files(), sampleDay()));
        board::Form14* board = fixture::flow().showBoard();
        QAction* entry = board->findChild<QAction*>(u"Stats"_s);
        QVERIFY(entry);
        QCOMPARE(entry->text(), u8("条件別成績…"));
        QCOMPARE(qobject_cast<QMenu*>(entry->parent())->actions().last(), entry);
        entry->trigger();
        QCOMPARE(statsWindows().size(), 1);
    }
};

QTEST_MAIN(TstStatsWindow)
#include "tst_statswindow.moc"

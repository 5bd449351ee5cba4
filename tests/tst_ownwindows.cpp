// The user's own marks on the runner board (its row menu and keys), the own marks window that
// follows the board and edits marks, notes and the race's bets in place, and the ledger window.
#include "analysis/ui/backtestwindow.h"
#include "analysis/ui/form14.h"
#include "analysis/ui/ledgerwindow.h"
#include "analysis/ui/ownmarkswindow.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/ui/layout.h"
#include "shell/ui/form1.h"
#include "shell/ui/windowflow.h"
#include "support/backtestdays.h"
#include "support/ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace ts;
using namespace ts::fixture;
using namespace ts::model;
using namespace Qt::StringLiterals;
using board::Form14;
using own::Mark;
using ownmarks::OwnMarksWindow;

namespace {

const QString Tokyo = u"96東京31.dat"_s;

// MixedDays filed with the tokyo day open: every runner is サクラテスト, born 1993, but runner 2 of
// race 1, born 1994, is another horse of the same name.
struct Days {
    FixtureRoot root;
    MixedDays days;
    Days()
    {
        days.tokyo.races[0].runners[1].birthYear = u"94"_s;
        ok = days.file(root) && root.openDay(fixture::files(), days.tokyo);
    }
    bool ok = false;
    own::Store& store() { return fixture::flow().ownStore(); }
};

QAction* entry(QWidget* w, const char* name) { return w->findChild<QAction*>(u8(name)); }

QComboBox* ownMark(OwnMarksWindow* w, int runner)
{
    return w->findChild<QComboBox*>(u"OwnMark"_s + QString::number(runner));
}

void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

QMenu* shownMenu()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"OwnMarkMenu" && w->isVisible())
            return qobject_cast<QMenu*>(w);
    return nullptr;
}

} // namespace

class TstOwnWindows : public QObject {
    Q_OBJECT

    std::optional<MessageLog> m_messages;

private Q_SLOTS:
    void init()
    {
        fixture::startFlow();
        m_messages.emplace();
    }
    void cleanup()
    {
        m_messages.reset();
        fixture::endFlow();
    }

    // A right-click on any label of a row opens the marks menu; keys 1 to 6 and Delete mark the
    // row last clicked. The board's own rows and its size stay as designed.
    void boardMarks()
    {
        Days d;
        QVERIFY(d.ok);
        Form14* b = fixture::flow().showBoard();
        b->selectRace(1);
        const QSize designed = b->size();
        const QStringList programMarks = [&] {
            QStringList m;
            for (int n = 1; n <= 8; ++n)
                m << b->findChild<QLabel*>(ui::member("Sirusi", n))->text();
            return m;
        }();

        QTest::mouseClick(b->findChild<QLabel*>(ui::member("Bamei", 3)), Qt::RightButton);
        QMenu* menu = shownMenu();
        QVERIFY(menu);
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        QCOMPARE(texts, (QStringList{u"◎"_s, u"○"_s, u"▲"_s, u"△"_s, u"☆"_s, u"×"_s, u"印なし"_s}));
        menu->findChild<QAction*>(u"OwnMark1"_s)->trigger();
        menu->close();
        QCOMPARE(d.store().marks(Tokyo, 1).at(3), Mark::Honmei);
        QCOMPARE(b->selectedRunner(), 3);

        QTest::keyClick(b, Qt::Key_2);
        QCOMPARE(d.store().marks(Tokyo, 1).at(3), Mark::Taikou);
        QTest::keyClick(b, Qt::Key_Delete);
        QVERIFY(d.store().marks(Tokyo, 1).empty());
        // A click on the mark cell selects its row and opens nothing.
        QTest::mouseClick(b->findChild<QLabel*>(ui::member("Sirusi", 5)), Qt::LeftButton);
        QCOMPARE(b->selectedRunner(), 5);
        QTest::keyClick(b, Qt::Key_6);
        QCOMPARE(d.store().marks(Tokyo, 1).at(5), Mark::Batsu);
        QCOMPARE(fixture::windowsExcept(u"Form14"_s), QStringList());

        QCOMPARE(b->size(), designed);
        for (int n = 1; n <= 8; ++n)
            QCOMPARE(b->findChild<QLabel*>(ui::member("Sirusi", n))->text(), programMarks[n - 1]);
        // A new race has no selected row: keys mark nothing until a row is clicked.
        b->selectRace(2);
        QTest::keyClick(b, Qt::Key_1);
        QVERIFY(d.store().marks(Tokyo, 2).empty());
    }

    // A store that cannot be written says so over the board and keeps what it had.
    void boardMarkFailure()
    {
        Days d;
        QVERIFY(d.ok);
        Form14* b = fixture::flow().showBoard();
        b->selectRace(1);
        QTest::mouseClick(b->findChild<QLabel*>(ui::member("Uma", 1)), Qt::LeftButton);
        QTest::keyClick(b, Qt::Key_1);
        QVERIFY(m_messages->seen.empty());
        {
            QTemporaryDir gone;
            root::set(gone.path());
        }
        QTest::keyClick(b, Qt::Key_3);
        root::set(d.root.path());
        QCOMPARE(m_messages->seen.size(), std::size_t(1));
        QVERIFY2(m_messages->seen[0].text.startsWith(u"自分の記録"_s), qPrintable(m_messages->seen[0].text));
        QCOMPARE(d.store().marks(Tokyo, 1).at(1), Mark::Honmei);
    }

    // The window lists the runners with both marks and the note, follows the board's race and
    // selection, and edits the mark and the note in place.
    void ownMarksWindowFollowsTheBoard()
    {
        Days d;
        QVERIFY(d.ok);
        Form14* b = fixture::flow().showBoard();
        QCOMPARE(b->menuBar()->actions().at(1)->menu()->actions().last(), entry(b, "Ledger"));
        b->selectRace(1);
        QVERIFY(d.store().setMark(Tokyo, 1, 4, Mark::Tanana));
        entry(b, "OwnMarks")->trigger();
        auto* w = fixture::topLevel<OwnMarksWindow>("OwnMarksWindow");
        QVERIFY(w);
        QCOMPARE(w->runners->rowCount(), 8);
        QCOMPARE(w->runners->item(0, OwnMarksWindow::ProgramColumn)->text(), u"◎"_s);
        QCOMPARE(w->runners->item(0, OwnMarksWindow::NameColumn)->text(), u"サクラテスト"_s);
        QCOMPARE(ownMark(w, 4)->currentText(), u"▲"_s);

        // The board's keys show at once; a right-click selects the row here too.
        QTest::mouseClick(b->findChild<QLabel*>(ui::member("Bamei", 6)), Qt::RightButton);
        QVERIFY(shownMenu());
        shownMenu()->close();
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(w->runners->currentRow(), 5);
        QTest::keyClick(b, Qt::Key_5);
        QCOMPARE(ownMark(w, 6)->currentText(), u"☆"_s);

        choose(ownMark(w, 2), int(Mark::Honmei));
        QCOMPARE(d.store().marks(Tokyo, 1).at(2), Mark::Honmei);

        // A note on runner 1 (サクラテスト of 1993) is dated today and shows for the same horse in
        // every race, not for runner 2, the other horse of that name.
        w->runners->item(0, OwnMarksWindow::NoteColumn)->setText(u"道悪巧者"_s);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(w->runners->item(0, OwnMarksWindow::WrittenColumn)->text(), today);
        QCOMPARE(w->runners->item(1, OwnMarksWindow::NoteColumn)->text(), QString());
        QCOMPARE(w->runners->item(2, OwnMarksWindow::NoteColumn)->text(), u"道悪巧者"_s);

        b->selectRace(2); // the window stays and follows
        QCOMPARE(fixture::topLevel<OwnMarksWindow>("OwnMarksWindow"), w);
        QCOMPARE(w->race()->race, 2);
        QCOMPARE(w->runners->rowCount(), 10);
        QCOMPARE(ownMark(w, 4)->currentText(), u"－"_s);
        QCOMPARE(w->runners->item(9, OwnMarksWindow::NoteColumn)->text(), u"道悪巧者"_s);
        QCOMPARE(w->runners->item(9, OwnMarksWindow::WrittenColumn)->text(), today);

        // Back to the main window: it goes with the board.
        fixture::flow().backToMain();
        fixture::settle();
        QVERIFY(!fixture::topLevel("OwnMarksWindow"));
    }

    // Bets of the board's race: recorded by hand (a wrong one refused with a message), filled from
    // the recommended tickets, settled against the filed results, removed.
    void raceBets()
    {
        Days d;
        QVERIFY(d.ok);
        Form14* b = fixture::flow().showBoard();
        b->selectRace(1);
        OwnMarksWindow* w = fixture::flow().showOwnMarks();
        w->ticket->setCurrentIndex(int(own::Ticket::Win));
        w->numbers->setText(u"1"_s);
        w->stake->setValue(1000);
        w->addButton->click();
        QCOMPARE(w->bets->rowCount(), 1);
        QCOMPARE(w->bets->item(0, 3)->text(), u"的中"_s);
        QCOMPARE(w->bets->item(0, 4)->text(), u"¥2500"_s); // 1 won, ¥250 per 100 yen
        QVERIFY(w->numbers->text().isEmpty());

        w->ticket->setCurrentIndex(int(own::Ticket::Quinella));
        w->numbers->setText(u"3-3"_s);
        w->addButton->click();
        QCOMPARE(m_messages->seen.size(), std::size_t(1));
        QCOMPARE(w->bets->rowCount(), 1);

        w->stake->setValue(100);
        w->fromTickets->click(); // 8 runners: win on 1 and 2, quinella pairs 1-2, 1-3, 2-3
        QCOMPARE(w->bets->rowCount(), 6);
        QCOMPARE(w->bets->item(3, 0)->text(), u"馬連"_s);
        QCOMPARE(w->bets->item(3, 1)->text(), u"1-2"_s);
        QCOMPARE(w->bets->item(3, 4)->text(), u"¥600"_s);
        w->bets->selectRow(5);
        w->removeButton->click();
        QCOMPARE(d.store().bets(Tokyo, 1).size(), std::size_t(5));
    }

    // The ledger from both menus; its filters, totals, groups, chart and CSV.
    void ledgerWindow()
    {
        Days d;
        QVERIFY(d.ok);
        QVERIFY(d.store().addBets({{0, Tokyo, 1, own::Ticket::Win, u"1"_s, 1000},
                                   {0, Tokyo, 1, own::Ticket::Win, u"2"_s, 500},
                                   {0, Tokyo, 2, own::Ticket::Quinella, u"1-3"_s, 200},
                                   {0, u"96中山41.dat"_s, 9, own::Ticket::Win, u"1"_s, 100}}));
        QVERIFY(d.store().setMark(Tokyo, 1, 2, Mark::Hoshi));
        shell::Form1* main = fixture::flow().showMainWindow();
        QCOMPARE(main->Yosou->actions().last(), main->Ledger);
        QCOMPARE(main->Ledger->text(), u"収支…"_s);
        main->Ledger->trigger();
        auto* w = fixture::topLevel<ledger::LedgerWindow>("LedgerWindow");
        QVERIFY(w);
        QCOMPARE(w->bets->rowCount(), 4);
        // 1000 → 2500, 500 → 0, quinella 1-3 of R2 (3 won, 1 second) 200 → 1200; 中山 R9 open. The
        // bootstrap over the two races settled spans their own rates: R1 1500 → 2500, R2 200 → 1200.
        QCOMPARE(w->totals->text(), u"点数 3  的中 2  投資 ¥1700  払戻 ¥3700  回収率 217.6% (95%区間 166.7-600.0%)  収支 ¥2000  未確定 1"_s);
        QCOMPARE(w->profitLine->count(), 4);
        QCOMPARE(w->profitLine->at(3).y(), 2000.0);

        w->mark->setCurrentIndex(w->mark->findText(u"☆"_s));
        QCOMPARE(w->bets->rowCount(), 1);
        QCOMPARE(w->bets->item(0, 5)->text(), u"☆"_s);
        w->mark->setCurrentIndex(0);
        w->ticket->setCurrentIndex(w->ticket->findText(u"馬連"_s));
        QCOMPARE(w->bets->rowCount(), 1);
        w->ticket->setCurrentIndex(0);
        w->course->setCurrentIndex(w->course->findText(u"中山"_s));
        QCOMPARE(w->bets->rowCount(), 1);
        QCOMPARE(w->bets->item(0, 7)->text(), u"未確定"_s);
        w->course->setCurrentIndex(0);
        w->period->setChecked(true);
        w->from->setDate(QDate(1996, 10, 1));
        w->to->setDate(QDate(1996, 10, 31));
        QCOMPARE(w->bets->rowCount(), 3);
        w->period->setChecked(false);

        w->groupBy->setCurrentIndex(w->groupBy->findText(u"券種別"_s));
        QCOMPARE(w->groups->rowCount(), 3); // 単勝, 馬連, 合計
        QCOMPARE(w->groups->item(0, 0)->text(), u"単勝"_s);
        QCOMPARE(w->groups->item(0, 3)->text(), u"¥1500"_s);
        QCOMPARE(w->groups->item(2, 0)->text(), u"合計"_s);

        QTemporaryDir out;
        QVERIFY(w->exportCsv(out.path() + u"/ledger.csv"_s));
        QFile csv(out.path() + u"/ledger.csv"_s);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split(u'\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[1], u"96東京31.dat,1,1996-10-05,東京,単勝,1,1000,1,1,2500,-"_s);

        // A bet recorded in the own marks window shows in the open ledger.
        Form14* b = fixture::flow().showBoard();
        b->selectRace(1);
        QCOMPARE(entry(b, "Ledger")->text(), u"収支…"_s);
        entry(b, "Ledger")->trigger();
        QCOMPARE(fixture::topLevel<ledger::LedgerWindow>("LedgerWindow"), w);
        OwnMarksWindow* own = fixture::flow().showOwnMarks();
        own->fromTickets->click();
        QCOMPARE(w->bets->rowCount(), 4 + 5);
    }

    // The backtest window counts the user's marks beside the program's (the fixture of
    // TstOwn::ownMarksCounted: ◎ on 2 and ○ on 1 in 96東京31 R1, 1 wins ¥250, 2 second).
    void backtestWindowShowsOwnMarks()
    {
        Days d;
        QVERIFY(d.ok);
        QVERIFY(d.store().setMark(Tokyo, 1, 2, Mark::Honmei));
        QVERIFY(d.store().setMark(Tokyo, 1, 1, Mark::Taikou));
        backtest::BacktestWindow w;
        QSignalSpy done(&w, &backtest::BacktestWindow::finished);
        QVERIFY(w.start());
        QVERIFY(done.wait(30000));
        QCOMPARE(w.ownCounts().races, 1);
        QCOMPARE(w.ownSummary->text(), u"自分の印  1レース"_s);
        QCOMPARE(w.ownMarks->item(0, 0)->text(), u"◎"_s);
        QCOMPARE(w.ownMarks->item(0, 1)->text(), u"1"_s);
        QCOMPARE(w.ownMarks->item(0, 2)->text(), u"0.0%"_s);
        QCOMPARE(w.ownMarks->item(0, 6)->text(), u"100.0%"_s);
        QCOMPARE(w.ownWins->item(1, 5)->text(), u"¥250"_s);
    }
};

QTEST_MAIN(TstOwnWindows)
#include "tst_ownwindows.moc"

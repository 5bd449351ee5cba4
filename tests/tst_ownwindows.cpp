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
#include <QAreaSeries>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QStackedWidget>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScreen>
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

    // A right-click on any label of a row opens the marks menu, the row's mark checked, and its keys
    // work while it is open; keys 1 to 6 and Delete mark the row last clicked. The board shows each
    // own mark at the end of the row's name and a frame around the selected row; its program marks,
    // its rows and its size stay as designed.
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
        auto ownMarkShown = [&](int n) { return b->findChild<QLabel*>(ui::member("OwnSirusi", n))->text(); };
        auto* selection = b->findChild<QFrame*>(u"OwnSelection"_s);
        QVERIFY(selection);
        QVERIFY(!selection->isVisible());

        QTest::mouseClick(b->findChild<QLabel*>(ui::member("Bamei", 3)), Qt::RightButton);
        QMenu* menu = shownMenu();
        QVERIFY(menu);
        QStringList texts, checked;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) {
                texts << a->text();
                if (a->isChecked())
                    checked << a->text();
            }
        QCOMPARE(texts, (QStringList{u"◎"_s, u"○"_s, u"▲"_s, u"△"_s, u"☆"_s, u"×"_s, u"印なし"_s}));
        QCOMPARE(checked, QStringList{u"印なし"_s});
        // The selected row is framed while the menu is open.
        QVERIFY(selection->isVisible());
        const QWidget* name3 = b->findChild<QLabel*>(ui::member("Bamei", 3));
        QVERIFY(selection->geometry().contains(QRect(name3->mapTo(selection->parentWidget(), QPoint(0, 0)), name3->size())));
        menu->findChild<QAction*>(u"OwnMark1"_s)->trigger();
        menu->close();
        QCOMPARE(d.store().marks(Tokyo, 1).at(3), Mark::Honmei);
        QCOMPARE(b->selectedRunner(), 3);
        QCOMPARE(ownMarkShown(3), u"◎"_s);

        // Opened again: ◎ checked; its key 4, pressed while it is open, marks △.
        QTest::mouseClick(b->findChild<QLabel*>(ui::member("Kishu", 3)), Qt::RightButton);
        menu = shownMenu();
        QVERIFY(menu);
        QVERIFY(menu->findChild<QAction*>(u"OwnMark1"_s)->isChecked());
        QTest::keyClick(menu, Qt::Key_4);
        QCOMPARE(d.store().marks(Tokyo, 1).at(3), Mark::Renka);
        QCOMPARE(ownMarkShown(3), u"△"_s);
        fixture::settle();
        QVERIFY(!shownMenu());

        QTest::keyClick(b, Qt::Key_2);
        QCOMPARE(d.store().marks(Tokyo, 1).at(3), Mark::Taikou);
        QCOMPARE(ownMarkShown(3), u"○"_s);
        QTest::keyClick(b, Qt::Key_Delete);
        QVERIFY(d.store().marks(Tokyo, 1).empty());
        QCOMPARE(ownMarkShown(3), QString());
        // A click on the mark cell selects its row and opens nothing.
        QTest::mouseClick(b->findChild<QLabel*>(ui::member("Sirusi", 5)), Qt::LeftButton);
        QCOMPARE(b->selectedRunner(), 5);
        const QWidget* name5 = b->findChild<QLabel*>(ui::member("Bamei", 5));
        QVERIFY(selection->geometry().contains(QRect(name5->mapTo(selection->parentWidget(), QPoint(0, 0)), name5->size())));
        QTest::keyClick(b, Qt::Key_6);
        QCOMPARE(d.store().marks(Tokyo, 1).at(5), Mark::Batsu);
        QCOMPARE(ownMarkShown(5), u"×"_s);
        QCOMPARE(fixture::windowsExcept(u"Form14"_s), QStringList());

        QCOMPARE(b->size(), designed);
        for (int n = 1; n <= 8; ++n)
            QCOMPARE(b->findChild<QLabel*>(ui::member("Sirusi", n))->text(), programMarks[n - 1]);
        // A new race has no selected row: keys mark nothing until a row is clicked.
        b->selectRace(2);
        QVERIFY(!selection->isVisible());
        QCOMPARE(ownMarkShown(5), QString());
        QTest::keyClick(b, Qt::Key_1);
        QVERIFY(d.store().marks(Tokyo, 2).empty());
        // Back to race 1: its marks show again.
        b->selectRace(1);
        QCOMPARE(ownMarkShown(5), u"×"_s);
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
        const QList<QAction*> shown = b->menuBar()->actions().at(1)->menu()->actions();
        QCOMPARE(shown.at(shown.size() - 2), entry(b, "Ledger")); // appended, 条件別成績… after it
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

    // A full field in view beside the board, the keyboard's way through it (keys mark the row, Tab
    // reaches the bet controls) and a long note read whole.
    void ownMarksWindowAtFullField()
    {
        FixtureRoot root;
        MixedDays days;
        QVERIFY(days.file(root) && root.openDay(fixture::files(), days.nakayama));
        Form14* b = fixture::flow().showBoard();
        b->selectRace(2); // 17 runners
        OwnMarksWindow* w = fixture::flow().showOwnMarks();
        QCOMPARE(w->windowTitle(), u"自分の印・メモ・馬券 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"_s);
        QCOMPARE(w->runners->rowCount(), 17);
        fixture::settle();
        const QRect lastRow = w->runners->visualItemRect(w->runners->item(16, OwnMarksWindow::NameColumn));
        QVERIFY2(w->runners->viewport()->rect().contains(lastRow), "the last runner is cut off");
        // Beside the board and on the screen (give or take the frame, known only once shown): apart
        // where the screen holds both, else at the screen's right edge.
        const QRect screen = b->screen()->availableGeometry().adjusted(-8, -8, 8, 8);
        QVERIFY(screen.contains(w->frameGeometry()));
        if (b->frameGeometry().width() + w->frameGeometry().width() <= screen.width() - 16)
            QVERIFY(!w->frameGeometry().intersects(b->frameGeometry()));
        else
            QVERIFY(w->frameGeometry().right() >= screen.right() - 16);

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->runners->setFocus();
        w->runners->setCurrentCell(4, OwnMarksWindow::NameColumn);
        QTest::keyClick(w->runners, Qt::Key_3);
        QCOMPARE(fixture::flow().ownStore().marks(u"96中山41.dat"_s, 2).at(5), Mark::Tanana);
        QCOMPARE(ownMark(w, 5)->currentText(), u"▲"_s);
        QTest::keyClick(w->runners, Qt::Key_Delete);
        QVERIFY(fixture::flow().ownStore().marks(u"96中山41.dat"_s, 2).empty());
        // Tab leaves the table at once for the bets and their controls.
        QStringList reached;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached, (QStringList{u"bets"_s, u"ticket"_s, u"numbers"_s, u"stake"_s}));

        const QString note = u"前走は出遅れて最後方から。直線だけで差を詰めたので、スタートを五分に出れば勝ち負け。重馬場も苦にしない"_s;
        w->runners->item(4, OwnMarksWindow::NoteColumn)->setText(note);
        w->runners->setCurrentCell(4, OwnMarksWindow::NoteColumn);
        QVERIFY2(w->noteView->text().endsWith(note), qPrintable(w->noteView->text()));
        QVERIFY(w->runners->item(4, OwnMarksWindow::NoteColumn)->toolTip().endsWith(note));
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
        QCOMPARE(w->bets->item(0, 4)->text(), u"¥2,500"_s); // 1 won, ¥250 per 100 yen
        QVERIFY(w->numbers->text().isEmpty());

        w->ticket->setCurrentIndex(int(own::Ticket::Quinella));
        w->numbers->setText(u"3-3"_s);
        w->addButton->click();
        QCOMPARE(m_messages->seen.size(), std::size_t(1));
        QCOMPARE(w->bets->rowCount(), 1);

        QCOMPARE(m_messages->seen[0].text, u"買い目が正しくありません。馬連は違う馬番を 2 つ - でつないで (1～18)、例: 4-11。"_s);

        // 8 runners: win on 1 and 2, quinella pairs 1-2, 1-3, 2-3; the win on 1 is recorded already.
        w->stake->setValue(100);
        w->fromTickets->click();
        QCOMPARE(m_messages->seen.size(), std::size_t(2));
        QCOMPARE(m_messages->seen[1].text, u"推奨馬券の次の 4 点を各 ¥100 で記録します。\n\n単勝  2\n馬連  1-2, 1-3, 2-3"
                                           u"\n\n（記録済みの 1 点は除きます）"_s);
        QCOMPARE(w->bets->rowCount(), 5);
        QCOMPARE(w->bets->item(2, 0)->text(), u"馬連"_s);
        QCOMPARE(w->bets->item(2, 1)->text(), u"1-2"_s);
        QCOMPARE(w->bets->item(2, 4)->text(), u"¥600"_s);
        // Pressed again, it adds nothing and says so.
        w->fromTickets->click();
        QCOMPARE(m_messages->seen.back().text, u"推奨馬券の 5 点はすべて記録してあります。"_s);
        QCOMPARE(d.store().bets(Tokyo, 1).size(), std::size_t(5));
        // Cancelled, nothing is added.
        w->stake->setValue(300);
        QVERIFY(d.store().removeBets({d.store().bets(Tokyo, 1).back().id}));
        w->refresh();
        m_messages->answer = 0;
        w->fromTickets->click();
        QCOMPARE(d.store().bets(Tokyo, 1).size(), std::size_t(4));
        m_messages->answer = 1;

        // Two bets picked with the mouse, the second with Ctrl, go together after one question.
        auto rowAt = [&](int row) { return w->bets->visualItemRect(w->bets->item(row, 0)).center(); };
        QTest::mouseClick(w->bets->viewport(), Qt::LeftButton, {}, rowAt(1));
        QTest::mouseClick(w->bets->viewport(), Qt::LeftButton, Qt::ControlModifier, rowAt(3));
        const std::size_t asked = m_messages->seen.size();
        w->removeButton->click();
        QCOMPARE(m_messages->seen.size(), asked + 1);
        QCOMPARE(m_messages->seen.back().text, u"選んだ 2 点の馬券を削除します。\n\n単勝  2\n馬連  1-3"_s);
        const std::vector<own::Bet> left = d.store().bets(Tokyo, 1);
        QCOMPARE(left.size(), std::size_t(2));
        QCOMPARE(left[0].numbers, u"1"_s);
        QCOMPARE(left[1].numbers, u"1-2"_s);
    }

    // Without a bet the ledger says how to record one, and draws no empty chart.
    void ledgerWithoutBets()
    {
        Days d;
        QVERIFY(d.ok);
        ledger::LedgerWindow* w = fixture::flow().showLedger();
        QCOMPARE(w->betsArea->currentWidget(), w->betsHint);
        QVERIFY2(w->betsHint->text().startsWith(u"まだ馬券の記録がありません。"_s), qPrintable(w->betsHint->text()));
        QVERIFY(w->betsHint->text().contains(u"自分の印・メモ・馬券…"_s));
        QCOMPARE(w->chartArea->currentWidget(), w->chartHint);
        QCOMPARE(w->totals->text(), u"点数 0  的中 0  投資 ¥0  払戻 ¥0  回収率 - (95%区間 -)  収支 ¥0  未確定 0"_s);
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
        QCOMPARE(main->Yosou->actions().at(main->Yosou->actions().size() - 2), main->Ledger); // 条件別成績… after it
        QCOMPARE(main->Ledger->text(), u"収支…"_s);
        main->Ledger->trigger();
        auto* w = fixture::topLevel<ledger::LedgerWindow>("LedgerWindow");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u"収支 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"_s);
        QCOMPARE(w->bets->rowCount(), 4);
        QCOMPARE(w->betsArea->currentWidget(), w->bets);
        // The day as its date and racecourse; before its results, its year, racecourse and meeting.
        QCOMPARE(w->bets->item(0, 0)->text(), u"1996/10/05 東京"_s);
        QCOMPARE(w->bets->item(3, 0)->text(), u"1996 中山 4回1日"_s);
        // 1000 → 2500, 500 → 0, quinella 1-3 of R2 (3 won, 1 second) 200 → 1200; 中山 R9 open. The
        // bootstrap over the two races settled spans their own rates: R1 1500 → 2500, R2 200 → 1200.
        QCOMPARE(w->totals->text(),
                 u"点数 3  的中 2  投資 ¥1,700  払戻 ¥3,700  回収率 217.6% (95%区間 166.7-600.0%)  収支 ¥2,000  未確定 1"_s);
        QCOMPARE(w->bets->item(0, 5)->text(), u"¥1,000"_s);
        QCOMPARE(w->bets->item(0, 7)->text(), u"¥2,500"_s);
        // One day's line: from 0 the day before to ¥2,000 on 5 October; October's bar at ¥2,000.
        QCOMPARE(w->chartArea->currentWidget(), w->profit);
        QCOMPARE(w->profitLine->count(), 2);
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(w->profitLine->at(1).x())).date(), QDate(1996, 10, 5));
        QCOMPARE(w->profitLine->at(1).y(), 2000.0);
        QCOMPARE(w->gainBars->upperSeries()->at(1).y(), 2000.0);
        QCOMPARE(w->lossBars->upperSeries()->count(), 0);

        w->mark->setCurrentIndex(w->mark->findText(u"☆"_s));
        QCOMPARE(w->bets->rowCount(), 1);
        QCOMPARE(w->bets->item(0, 4)->text(), u"☆"_s);
        // The bets of one race have no interval of their return, and the totals say why.
        QVERIFY2(w->totals->text().contains(u"(95%区間 なし: 1レースの馬券だけでは区間を出せません)"_s),
                 qPrintable(w->totals->text()));
        w->mark->setCurrentIndex(0);
        w->ticket->setCurrentIndex(w->ticket->findText(u"馬連"_s));
        QCOMPARE(w->bets->rowCount(), 1);
        w->ticket->setCurrentIndex(0);
        w->course->setCurrentIndex(w->course->findText(u"中山"_s));
        QCOMPARE(w->bets->rowCount(), 1);
        QCOMPARE(w->bets->item(0, 6)->text(), u"未確定"_s);
        QCOMPARE(w->chartArea->currentWidget(), w->chartHint); // nothing settled to draw
        w->course->setCurrentIndex(w->course->findText(u"小倉"_s));
        QCOMPARE(w->betsArea->currentWidget(), w->betsHint);
        QVERIFY(w->betsHint->text().startsWith(u"条件に合う馬券がありません"_s));
        w->course->setCurrentIndex(0);
        w->period->setChecked(true);
        w->from->setDate(QDate(1996, 10, 1));
        w->to->setDate(QDate(1996, 10, 31));
        QCOMPARE(w->bets->rowCount(), 3);
        w->period->setChecked(false);

        // Grouped with the keyboard, as a user picks from the box: 券種別, then 自分の印別.
        w->groupBy->setFocus();
        while (w->groupBy->currentText() != u"券種別")
            QTest::keyClick(w->groupBy, Qt::Key_Down);
        QCOMPARE(w->groups->rowCount(), 3); // 単勝, 馬連, 合計
        QCOMPARE(w->groups->item(0, 0)->text(), u"単勝"_s);
        QCOMPARE(w->groups->item(0, 3)->text(), u"¥1,500"_s);
        QCOMPARE(w->groups->item(2, 0)->text(), u"合計"_s);
        QTest::keyClick(w->groupBy, Qt::Key_Down);
        QCOMPARE(w->groupBy->currentText(), u"自分の印別"_s);
        QStringList labels;
        for (int r = 0; r < w->groups->rowCount(); ++r)
            labels << w->groups->item(r, 0)->text();
        QCOMPARE(labels, (QStringList{u"☆"_s, u"－"_s, u"－-－"_s, u"合計"_s}));
        QCOMPARE(w->groups->item(0, 7)->text(), u"-¥500"_s); // ☆ on 2: ¥500 lost
        QCOMPARE(w->groups->item(0, 6)->text(), u"-"_s);
        QCOMPARE(w->groups->item(0, 6)->toolTip(), u"1レースの馬券だけでは区間を出せません"_s);

        // For a spreadsheet: a byte order mark, Japanese headings, CR LF.
        QTemporaryDir out;
        QVERIFY(w->exportCsv(out.path() + u"/ledger.csv"_s));
        QFile csv(out.path() + u"/ledger.csv"_s);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
        QCOMPARE(lines.size(), 6); // the heading, four bets, the last line's end
        QCOMPARE(lines[0], u"日付,競馬場,開催,R,券種,買い目,自分の印,金額,結果,払戻"_s);
        QCOMPARE(lines[1], u"1996/10/05,東京,3回1日,1,単勝,1,－,1000,的中,2500"_s);
        QCOMPARE(lines[4], u",中山,4回1日,9,単勝,1,－,100,未確定,"_s);

        // A bet recorded in the own marks window shows in the open ledger.
        Form14* b = fixture::flow().showBoard();
        b->selectRace(1);
        QCOMPARE(entry(b, "Ledger")->text(), u"収支…"_s);
        entry(b, "Ledger")->trigger();
        QCOMPARE(fixture::topLevel<ledger::LedgerWindow>("LedgerWindow"), w);
        OwnMarksWindow* own = fixture::flow().showOwnMarks();
        own->fromTickets->click(); // the two win bets are recorded already: the three quinellas
        QCOMPARE(w->bets->rowCount(), 4 + 3);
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

// The user's own work on the demo data: the board's mark menu open over race 11, the own marks
// window with a few marks, notes and bets, and the ledger of bets over a few days.
#include "tools/shots/shots.h"

#include "analysis/ledger.h"
#include "analysis/ui/form14.h"
#include "analysis/ui/ledgerwindow.h"
#include "analysis/ui/ownmarkswindow.h"
#include "datastore/openday.h"
#include "platform/ui/layout.h"
#include "shell/ui/windowflow.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using namespace ts;

// The board of the first demo day on the shot's flow, race `race` shown.
board::Form14* board(int race)
{
    FileTable& files = shots::flow().files();
    const QStringList days = openday::filedCardFiles();
    if (openday::openReferenceFiles(files) != openday::ReferenceResult::Opened || days.isEmpty())
        return nullptr;
    const QFileInfo card(days.front());
    if (openday::openDay(files, card.path() + u'/', card.fileName()) != openday::DayResult::Opened)
        return nullptr;
    board::Form14* b = shots::flow().showBoard();
    b->selectRace(race);
    return b;
}

// A few marks and notes on race 11 and bets on it and on other races of the first days; written
// once into the demo root's store (every shot of a run shares it).
void writeOwnWork(const RaceView& race)
{
    own::Store& s = shots::flow().ownStore();
    if (!s.bets().empty())
        return;
    const std::array<own::Mark, 5> marks = {own::Mark::Honmei, own::Mark::Taikou, own::Mark::Tanana,
                                            own::Mark::Hoshi, own::Mark::Batsu};
    for (std::size_t i = 0; i < marks.size(); ++i)
        s.setMark(race.day, race.race, race.prediction.recommended[i + 2 < 9 ? i + 2 : 1], marks[i]);
    const auto note = [&](int runner, const QString& text, QDate written) {
        const RunnerView& r = race.at(runner);
        s.writeNote(own::horseOf(r.bamei, r.bornYear), r.born, text, written);
    };
    note(race.prediction.recommended[3], u"前走は出遅れ。スタート五分なら"_s, QDate(2026, 12, 6));
    note(race.prediction.recommended[1], u"長い直線向き"_s, QDate(2026, 12, 13));
    note(1, u"馬体重増減に注意"_s, QDate(2026, 12, 20));
    s.addBets(ledger::recommendedBets(race, 100));
    s.addBets({{0, race.day, race.race, own::Ticket::Win, QString::number(race.prediction.recommended[3]), 1000},
               {0, race.day, race.race, own::Ticket::Place, QString::number(race.prediction.recommended[3]), 2000}});
    // Bets of the first days' main races, so that the ledger has months, racecourses and a line.
    const QStringList days = openday::filedCardFiles();
    for (qsizetype d = 0; d < days.size() && d < 24; ++d) {
        const QString day = QFileInfo(days[d]).fileName();
        for (int r : {9, 10, 11, 12}) {
            const int horse = 1 + (int(d) * 7 + r * 3) % 9;
            s.addBets({{0, day, r, own::Ticket::Win, QString::number(horse), 500},
                       {0, day, r, own::Ticket::Quinella,
                        own::normalNumbers(own::Ticket::Quinella, QString::number(horse) + u"-"_s
                                                                      + QString::number(horse % 9 + 1)),
                        300},
                       {0, day, r, own::Ticket::Place, QString::number(1 + (horse + 2) % 9), 1000}});
        }
    }
}

const shots::Register ownMarks("OwnMarksWindow", []() -> QWidget* {
    board::Form14* b = board(11);
    if (!b || !b->race())
        return nullptr;
    writeOwnWork(*b->race());
    b->showOwnMarks(shots::flow().ownStore().marks(b->race()->day, b->race()->race));
    ownmarks::OwnMarksWindow* w = shots::flow().showOwnMarks(); // at its own size
    w->selectRunner(b->race()->prediction.recommended[3]);
    return w;
});

const shots::Register ledgerShot("LedgerWindow", []() -> QWidget* {
    board::Form14* b = board(11);
    if (!b || !b->race())
        return nullptr;
    writeOwnWork(*b->race());
    return shots::flow().showLedger(); // at its own size
});

// The board with its mark menu open over runner 5's row: the menu is a window of its own, so the
// shot paints it over the board's picture where it opens.
const shots::Register menuShot("Form14-ownmenu", []() -> QWidget* {
    board::Form14* b = board(11);
    if (!b || !b->race())
        return nullptr;
    writeOwnWork(*b->race());
    b->showOwnMarks(shots::flow().ownStore().marks(b->race()->day, b->race()->race));
    QWidget* row = b->findChild<QWidget*>(ui::member("Bamei", 5));
    if (!row)
        return nullptr;
    const QPoint at = row->mapToGlobal(QPoint(row->width() / 3, row->height() / 2));
    QMenu* menu = b->ownMarkMenu(5);
    menu->popup(at);
    QTest::qWait(50);
    QPixmap picture = b->grab();
    {
        QPainter p(&picture);
        p.drawPixmap(b->mapFromGlobal(menu->pos()), menu->grab());
    }
    menu->close();
    auto* shot = new QLabel;
    shot->setAttribute(Qt::WA_DeleteOnClose);
    shot->setPixmap(picture);
    shot->resize(picture.size());
    shot->show();
    return shot;
});

} // namespace

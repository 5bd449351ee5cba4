#include "datastore/own/ownstore.h"
#include "datastore/own/ownrows.h"

#include "platform/text.h"

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace ts::own {

namespace {

constexpr int MaxFrame = 8;

const std::array<const char*, MarkCount> MarkTexts = {"", "◎", "○", "▲", "△", "☆", "×"};
const std::array<const char*, TicketCount> TicketTexts = {"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "3連複", "3連単"};

} // namespace

QString markText(Mark m) { return u8(MarkTexts[std::size_t(m)]); }

std::optional<Mark> markNamed(const QString& text)
{
    for (int m = 0; m < MarkCount; ++m)
        if (text == u8(MarkTexts[std::size_t(m)]))
            return Mark(m);
    return std::nullopt;
}

QString ticketText(Ticket t) { return u8(TicketTexts[std::size_t(t)]); }

std::optional<Ticket> ticketNamed(const QString& text)
{
    for (int t = 0; t < TicketCount; ++t)
        if (text == u8(TicketTexts[std::size_t(t)]))
            return Ticket(t);
    return std::nullopt;
}

bool isDayName(const QString& day)
{
    return day.size() > 4 && day.size() <= 64 && day.endsWith(u".dat"_s) && !day.startsWith(u'.')
        && !day.contains(u'/') && !day.contains(u'\\') && !day.contains(QChar(0));
}

int numbersOf(Ticket t)
{
    switch (t) {
    case Ticket::Win: case Ticket::Place: return 1;
    case Ticket::Trio: case Ticket::Trifecta: return 3;
    default: return 2;
    }
}

bool ordered(Ticket t) { return t == Ticket::Exacta || t == Ticket::Trifecta; }

QString normalNumbers(Ticket t, const QString& text)
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != numbersOf(t))
        return {};
    const int top = t == Ticket::Bracket ? MaxFrame : MaxHorse;
    std::vector<int> n;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 2 || !p.at(0).isDigit() || v < 1 || v > top)
            return {};
        n.push_back(v);
    }
    if (n.size() == 1)
        return QString::number(n[0]);
    // Horses are different horses; a bracket quinella may name one frame twice.
    if (t != Ticket::Bracket && std::set<int>(n.begin(), n.end()).size() != n.size())
        return {};
    if (!ordered(t))
        std::sort(n.begin(), n.end());
    QStringList out;
    for (int v : n)
        out << QString::number(v);
    return out.join(u'-');
}

Horse horseOf(const QString& paddedName, int bornYear)
{
    const auto blank = [](QChar c) { return c == u' ' || c == QChar(0x3000); };
    qsizetype begin = 0, end = paddedName.size();
    while (begin < end && blank(paddedName[begin]))
        ++begin;
    while (end > begin && blank(paddedName[end - 1]))
        --end;
    return {paddedName.mid(begin, end - begin), bornYear};
}

std::map<int, Mark> Store::marks(const QString& day, int race)
{
    std::map<int, Mark> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT uma, mark FROM marks WHERE day = ? AND race = ?");
    s.bind(1, day).bind(2, race);
    while (s.step())
        if (const auto m = markNamed(s.text(1)); m && *m != Mark::None)
            out[int(s.integer(0))] = *m;
    if (!readWhole(s))
        out.clear();
    return out;
}

std::vector<MarkEntry> Store::allMarks()
{
    std::vector<MarkEntry> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT day, race, uma, mark FROM marks ORDER BY day, race, uma");
    while (s.step())
        if (const auto m = markNamed(s.text(3)); m && *m != Mark::None)
            out.push_back({s.text(0), int(s.integer(1)), int(s.integer(2)), *m});
    if (!readWhole(s))
        out.clear();
    return out;
}

bool Store::setMark(const QString& day, int race, int uma, Mark mark)
{
    if (!isDayName(day) || race < 1 || race > MaxRace || uma < 1 || uma > MaxHorse)
        return failed(u"no such runner"_s);
    if (!openForWrite())
        return false;
    sql::Transaction t(m_db);
    if (mark == Mark::None) {
        sql::Statement s(m_db, "DELETE FROM marks WHERE day = ? AND race = ? AND uma = ?");
        s.bind(1, day).bind(2, race).bind(3, uma).run();
    } else {
        sql::Statement s(m_db, "INSERT INTO marks(day, race, uma, mark) VALUES(?, ?, ?, ?)"
                               " ON CONFLICT(day, race, uma) DO UPDATE SET mark = excluded.mark");
        s.bind(1, day).bind(2, race).bind(3, uma).bind(4, markText(mark)).run();
    }
    return finish(t);
}

std::vector<Note> Store::notes(const Horse& horse)
{
    std::vector<Note> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT id, horse, born, text, written FROM notes WHERE horse = ? AND born_year = ?"
                           " ORDER BY written DESC, id DESC");
    s.bind(1, horse.name).bind(2, horse.bornYear);
    while (s.step())
        out.push_back(noteFrom(s));
    if (!readWhole(s))
        out.clear();
    return out;
}

std::vector<Note> Store::allNotes()
{
    std::vector<Note> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT id, horse, born, text, written FROM notes ORDER BY horse, born_year, written, id");
    while (s.step())
        out.push_back(noteFrom(s));
    if (!readWhole(s))
        out.clear();
    return out;
}

bool Store::writeNote(const Horse& horse, const QString& born, const QString& text, const QDate& today)
{
    if (horse.name.isEmpty() || !today.isValid())
        return failed(u"no such horse"_s);
    if (!openForWrite())
        return false;
    sql::Transaction t(m_db);
    std::optional<qint64> latest;
    {
        sql::Statement s(m_db, "SELECT id FROM notes WHERE horse = ? AND born_year = ? ORDER BY written DESC, id DESC"
                               " LIMIT 1");
        s.bind(1, horse.name).bind(2, horse.bornYear);
        if (s.step())
            latest = s.integer(0);
    }
    if (latest) {
        sql::Statement s(m_db, "DELETE FROM notes WHERE id = ?");
        s.bind(1, *latest).run();
    }
    if (!text.isEmpty()) {
        // An equal note already there (the same text written the same day) stands for this one.
        sql::Statement s(m_db, "INSERT OR IGNORE INTO notes(horse, born_year, born, text, written) VALUES(?, ?, ?, ?, ?)");
        s.bind(1, horse.name).bind(2, horse.bornYear).bind(3, born).bind(4, text).bind(5, dateText(today)).run();
    }
    return finish(t);
}

std::vector<Bet> Store::bets()
{
    std::vector<Bet> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT id, day, race, ticket, numbers, stake FROM bets ORDER BY id");
    while (s.step())
        out.push_back(betFrom(s));
    if (!readWhole(s))
        out.clear();
    return out;
}

std::vector<Bet> Store::bets(const QString& day, int race)
{
    std::vector<Bet> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT id, day, race, ticket, numbers, stake FROM bets WHERE day = ? AND race = ? ORDER BY id");
    s.bind(1, day).bind(2, race);
    while (s.step())
        out.push_back(betFrom(s));
    if (!readWhole(s))
        out.clear();
    return out;
}

QString Store::checkBet(const Bet& bet)
{
    if (!isDayName(bet.day))
        return u"day: a card file name such as 96東京41.dat"_s;
    if (bet.race < 1 || bet.race > MaxRace)
        return u"race: 1 to 12"_s;
    if (normalNumbers(bet.ticket, bet.numbers).isEmpty())
        return bet.ticket == Ticket::Bracket ? u"numbers: two frames 1 to 8 such as 2-6"_s
             : numbersOf(bet.ticket) == 2   ? u"numbers: two different horses 1 to 18 such as 4-11"_s
             : numbersOf(bet.ticket) == 3   ? u"numbers: three different horses 1 to 18 such as 4-11-7"_s
                                            : u"numbers: one horse 1 to 18"_s;
    if (bet.stake <= 0 || bet.stake % 100 != 0 || bet.stake > 1'000'000'000)
        return u"stake: yen in hundreds, such as 1000"_s;
    return {};
}

bool Store::addBets(const std::vector<Bet>& bets)
{
    for (const Bet& b : bets)
        if (const QString why = checkBet(b); !why.isEmpty())
            return failed(why);
    if (!openForWrite())
        return false;
    sql::Transaction t(m_db);
    sql::Statement s(m_db, "INSERT INTO bets(day, race, ticket, numbers, stake) VALUES(?, ?, ?, ?, ?)");
    for (const Bet& b : bets) {
        s.bind(1, b.day).bind(2, b.race).bind(3, ticketText(b.ticket)).bind(4, normalNumbers(b.ticket, b.numbers));
        s.bind(5, b.stake).run();
        s.reset();
    }
    return finish(t);
}

bool Store::removeBets(const std::vector<qint64>& ids)
{
    if (!openForWrite())
        return false;
    sql::Transaction t(m_db);
    sql::Statement s(m_db, "DELETE FROM bets WHERE id = ?");
    for (qint64 id : ids) {
        s.bind(1, id).run();
        s.reset();
    }
    return finish(t);
}

} // namespace ts::own

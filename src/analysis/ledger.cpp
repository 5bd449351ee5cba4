#include "analysis/ledger.h"

#include "analysis/backtest/days.h"
#include "analysis/backtest/report.h"
#include "analysis/tickets.h"
#include "csv/in/runstore.h"
#include "datastore/digits.h"
#include "datastore/era.h"
#include "datastore/openday.h"
#include "datastore/people.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "platform/csvwriter.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "platform/text.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace ts::ledger {

namespace {

// A number of the results file, without its leading zeros; empty for anything but a number.
QString plain(const QString& stored)
{
    const auto n = parseNumber(stored.toLatin1());
    return n ? QString::number(*n) : QString();
}

// The numbers of a paid entry as a bet of ticket `t` writes them (own::normalNumbers).
QString paidNumbers(const results::Paid& p, own::Ticket t)
{
    QStringList numbers;
    for (const QString* n : {&p.first, &p.second, &p.third})
        if (!n->isEmpty())
            numbers << plain(*n);
    return numbers.contains(QString()) ? QString() : own::normalNumbers(t, numbers.join(u'-'));
}

const std::vector<results::Paid>& paidOf(const results::Payouts& p, own::Ticket t)
{
    switch (t) {
    case own::Ticket::Win: return p.win;
    case own::Ticket::Place: return p.place;
    case own::Ticket::Bracket: return p.bracket;
    case own::Ticket::Quinella: return p.quinella;
    case own::Ticket::Wide: return p.wide;
    case own::Ticket::Exacta: return p.exacta;
    case own::Ticket::Trio: return p.trio;
    case own::Ticket::Trifecta: break;
    }
    return p.trifecta;
}

// The race id of the CSV import's run store for race r of a day's results file: year, racecourse,
// meeting, day and race as digits; empty when the record holds no such day.
QString storeRaceId(const RecordFile& results, int race)
{
    const qint64 b = results::raceBase(race);
    const auto course = parseNumber(results.text(results::Course, b).toLatin1());
    const auto year = parseNumber(results.text(results::Year, b).toLatin1());
    const auto kai = dayNumber(results.text(results::Kai, b)), nithi = dayNumber(results.text(results::Nithi, b));
    if (!course || !year || !kai || !nithi)
        return {};
    return u"%1%2%3%4%5"_s.arg(era::fullYear(*year)).arg(*course, 2, 10, QChar(u'0')).arg(*kai, 2, 10, QChar(u'0'))
        .arg(*nithi, 2, 10, QChar(u'0')).arg(race, 2, 10, QChar(u'0'));
}

// Adds the pools no results file holds (ワイド, 馬単, 3連複, 3連単) from the run store, when it has them.
void addStoredPools(results::Payouts& p, csvin::RunStore& store, const QString& raceId)
{
    for (const csvin::PayRecord& r : store.payouts(raceId)) {
        std::vector<results::Paid>* list = r.pool == csvin::Pool::Wide       ? &p.wide
                                         : r.pool == csvin::Pool::Exacta     ? &p.exacta
                                         : r.pool == csvin::Pool::Trio       ? &p.trio
                                         : r.pool == csvin::Pool::Trifecta   ? &p.trifecta
                                                                             : nullptr;
        if (!list)
            continue;
        const auto number = [](int n) { return n > 0 ? QString::number(n) : QString(); };
        list->push_back({number(r.first), number(r.second), QString::number(r.yen), number(r.third)});
    }
}

// The run store, opened to read when a bet first needs it.
struct StoredPools {
    csvin::RunStore store;
    bool tried = false, open = false;
    void add(results::Payouts& p, const RecordFile& results, int race)
    {
        if (!tried) {
            tried = true;
            open = store.openToRead(root::dir());
        }
        if (const QString id = storeRaceId(results, race); open && !id.isEmpty())
            addStoredPools(p, store, id);
    }
};

// The racecourse of a card file name: the year's two digits, the name, meeting and day, ".dat".
QString courseOfDay(const QString& day) { return day.size() > 8 ? day.mid(2, day.size() - 8) : QString(); }

int courseOrder(const QString& name)
{
    const auto& all = racecourses();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (name == u8(all[i].name))
            return int(i);
    return int(all.size());
}

// The horses a bet is on: none for a bracket quinella.
std::vector<int> horsesOf(const own::Bet& b)
{
    std::vector<int> out;
    if (b.ticket == own::Ticket::Bracket)
        return out;
    for (const QString& n : b.numbers.split(u'-'))
        out.push_back(n.toInt());
    return out;
}

// The results and the card of a day, read once for all its bets.
struct DayFiles {
    int date = 0;
    RecordFile file, card;
    bool open = false, cardOpen = false;
};

// The meeting and day of a card file's name: its last two characters before ".dat".
std::pair<QString, QString> kaiNithiOfDay(const QString& day)
{
    if (day.size() < 8)
        return {};
    return {dayNumberText(day.mid(day.size() - 6, 1)), dayNumberText(day.mid(day.size() - 5, 1))}; // 10 on: a letter
}

backtest::RaceTraits traitsOf(const RecordFile& card, int race, int date)
{
    backtest::RaceTraits t;
    t.date = date;
    const card::RaceHeader h = card::readHeader(card, race);
    t.courseCode = h.course;
    t.track = h.track;
    t.distance = parseNumber(h.distance.toLatin1()).value_or(0);
    t.category = h.category;
    t.classCode = h.classCode;
    t.runners = h.runners;
    return t;
}

} // namespace

Settlement settle(const own::Bet& bet, const std::optional<results::Payouts>& payouts)
{
    Settlement s;
    // A record without a winner's number is a race that has no result (yet): the bet stays open
    // rather than being counted as lost.
    if (!payouts || payouts->win.empty() || parseNumber(payouts->win.front().first.toLatin1()).value_or(0) < 1)
        return s;
    // The pools no results file holds settle only where the run store gave their payouts: a race
    // that ran pays every pool, so none there means none known, not a loss.
    if (bet.ticket >= own::Ticket::Wide && paidOf(*payouts, bet.ticket).empty())
        return s;
    s.settled = true;
    for (const results::Paid& p : paidOf(*payouts, bet.ticket)) {
        if (paidNumbers(p, bet.ticket) != bet.numbers)
            continue;
        s.hit = true;
        s.payout += parseNumber(p.pay.toLatin1()).value_or(0) * bet.stake / 100; // paid per 100 yen
    }
    return s;
}

namespace {
QString resultsPathOf(const QString& day) { return root::seiseki() + openday::resultsFileName(day); }
} // namespace

std::optional<results::Payouts> payoutsOf(const QString& day, int race)
{
    RecordFile f;
    if (!own::isDayName(day) || !QFileInfo(resultsPathOf(day)).isFile() || !f.open(resultsPathOf(day)))
        return std::nullopt;
    std::optional<results::Payouts> p = results::readPayouts(&f, race);
    if (p) {
        StoredPools stored;
        stored.add(*p, f, race);
    }
    return p;
}

std::vector<Entry> entries(own::Store& store)
{
    std::map<QString, DayFiles> days;
    std::map<std::pair<QString, int>, std::map<int, own::Mark>> marks;
    std::vector<Entry> out;
    // The jockeys of the one-horse bets, named as the board names them.
    FileTable reference;
    bool referenceTried = false;
    StoredPools stored;
    const std::vector<own::Bet> bets = store.bets();
    if (!store.error().isEmpty())
        return out;
    for (const own::Bet& b : bets) {
        auto [it, fresh] = days.try_emplace(b.day);
        DayFiles& day = it->second;
        if (fresh && own::isDayName(b.day)) {
            const QString path = resultsPathOf(b.day);
            day.open = QFileInfo(path).isFile() && day.file.open(path);
            day.date = day.open ? backtest::dayDate(path).value_or(0) : 0;
            const QString cardPath = openday::findCardFile(b.day);
            day.cardOpen = !cardPath.isEmpty() && day.card.open(cardPath);
        }
        Entry e;
        e.bet = b;
        std::optional<results::Payouts> paid = results::readPayouts(day.open ? &day.file : nullptr, b.race);
        if (paid && b.ticket >= own::Ticket::Wide) // the pools no results file holds
            stored.add(*paid, day.file, b.race);
        e.result = settle(b, paid);
        e.date = e.result.settled ? day.date : 0;
        e.course = courseOfDay(b.day);
        std::tie(e.kai, e.nithi) = kaiNithiOfDay(b.day);
        if (day.cardOpen && b.race >= 1 && b.race <= card::MaxRaces)
            e.race = traitsOf(day.card, b.race, e.date);
        else
            e.race.date = e.date;
        const std::vector<int> horses = horsesOf(b);
        if (day.cardOpen && horses.size() == 1 && horses[0] >= 1 && horses[0] <= card::runnersOf(day.card, b.race)) {
            if (!referenceTried) {
                referenceTried = true;
                openday::openReferenceFiles(reference);
            }
            if (const RecordFile* jockeys = reference.file(JockeyFileNo)) {
                const QString name =
                    people::boardJockeyName(*jockeys, card::readEntry(day.card, b.race, horses[0]).jockeyCode.toLatin1());
                // The board's dashes stand for a code the file does not hold.
                e.jockey = name == u"－－－－－" ? QString() : name.simplified();
            }
        }
        auto [m, freshMarks] = marks.try_emplace({b.day, b.race});
        if (freshMarks) {
            m->second = store.marks(b.day, b.race);
            if (!store.error().isEmpty())
                return {}; // store.error() says why: no ledger of what could be read
        }
        for (int horse : horses) {
            const auto mark = m->second.find(horse);
            e.marks.push_back(mark == m->second.end() ? own::Mark::None : mark->second);
        }
        out.push_back(e);
    }
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return std::tuple(a.date == 0 ? INT_MAX : a.date, a.bet.day, a.bet.race)
             < std::tuple(b.date == 0 ? INT_MAX : b.date, b.bet.day, b.bet.race);
    });
    return out;
}

bool matches(const Entry& e, const Filter& f)
{
    if ((f.from || f.to) && e.date == 0)
        return false;
    if ((f.from && e.date < *f.from) || (f.to && e.date > *f.to))
        return false;
    if (!f.course.isEmpty() && e.course != f.course)
        return false;
    if (f.ticket && e.bet.ticket != *f.ticket)
        return false;
    if (f.mark && std::find(e.marks.begin(), e.marks.end(), *f.mark) == e.marks.end())
        return false;
    return true;
}

std::vector<Entry> filtered(const std::vector<Entry>& all, const Filter& f)
{
    std::vector<Entry> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const Entry& e) { return matches(e, f); });
    return out;
}

std::optional<double> Totals::returnRate() const
{
    if (stake == 0)
        return std::nullopt;
    return double(payout) / double(stake);
}

Totals totals(const std::vector<Entry>& entries)
{
    Totals t;
    std::map<std::pair<QString, int>, backtest::Staked> races; // the bets of a race win or lose together
    for (const Entry& e : entries) {
        if (!e.result.settled) {
            ++t.open;
            continue;
        }
        ++t.bets;
        t.hits += e.result.hit ? 1 : 0;
        t.stake += e.bet.stake;
        t.payout += e.result.payout;
        backtest::Staked& r = races[{e.bet.day, e.bet.race}];
        r.stake += e.bet.stake;
        r.payback += e.result.payout;
    }
    t.hits95 = backtest::wilson(t.hits, t.bets);
    std::vector<backtest::Staked> money;
    money.reserve(races.size());
    for (const auto& [race, staked] : races)
        money.push_back(staked);
    t.races = int(races.size());
    if (t.races >= MinRacesForInterval)
        t.return95 = backtest::returnInterval(money);
    return t;
}

QString byName(By by)
{
    switch (by) {
    case By::Month: return u"month"_s;
    case By::Year: return u"year"_s;
    case By::Course: return u"course"_s;
    case By::Ticket: return u"ticket"_s;
    case By::Mark: return u"mark"_s;
    case By::Surface: return u"surface"_s;
    case By::Distance: return u"distance"_s;
    case By::Class: return u"class"_s;
    case By::Jockey: break;
    }
    return u"jockey"_s;
}

std::optional<By> byNamed(const QString& name)
{
    for (By by : Bys)
        if (byName(by) == name)
            return by;
    return std::nullopt;
}

namespace {

// The user's marks of a bet's horses as one group: in the menus' order, "－" for a horse without
// one, so that ◎-○ and ○-◎ are one group.
std::pair<int, QString> marksGroup(const Entry& e)
{
    if (e.marks.empty())
        return {INT_MAX, own::ticketText(e.bet.ticket)};
    std::vector<int> order;
    for (own::Mark m : e.marks)
        order.push_back(m == own::Mark::None ? own::MarkCount : int(m));
    std::sort(order.begin(), order.end());
    QStringList texts;
    int key = 0;
    for (int o : order) {
        texts << (o == own::MarkCount ? u"－"_s : own::markText(own::Mark(o)));
        key = key * (own::MarkCount + 1) + o;
    }
    // One horse's groups before two horses', each in mark order.
    return {int(order.size()) * 1'000'000 + key, texts.join(u'-')};
}

std::pair<int, QString> traitGroup(backtest::Key key, const Entry& e)
{
    const backtest::GroupOf g = backtest::groupOf(key, e.race);
    return {g.order, g.label};
}

} // namespace

std::vector<Group> groups(const std::vector<Entry>& entries, By by)
{
    // The sort key orders the groups; the open bets' month and year (不明) come last.
    std::map<std::pair<int, QString>, std::vector<Entry>> byKey;
    for (const Entry& e : entries) {
        std::pair<int, QString> key;
        switch (by) {
        case By::Month:
            key = e.date ? std::pair{e.date / 100, QString::asprintf("%04d-%02d", e.date / 10000, e.date / 100 % 100)}
                         : std::pair{INT_MAX, u"不明"_s};
            break;
        case By::Year:
            key = e.date ? std::pair{e.date / 10000, QString::number(e.date / 10000)} : std::pair{INT_MAX, u"不明"_s};
            break;
        case By::Course: key = {courseOrder(e.course), e.course}; break;
        case By::Ticket: key = {int(e.bet.ticket), own::ticketText(e.bet.ticket)}; break;
        case By::Mark: key = marksGroup(e); break;
        case By::Surface: key = traitGroup(backtest::Key::Surface, e); break;
        case By::Distance: key = traitGroup(backtest::Key::Distance, e); break;
        case By::Class: key = traitGroup(backtest::Key::Class, e); break;
        case By::Jockey:
            key = e.marks.size() != 1 ? std::pair{INT_MAX, u"2頭以上"_s}
                : e.jockey.isEmpty()  ? std::pair{INT_MAX - 1, u"不明"_s}
                                      : std::pair{0, e.jockey};
            break;
        }
        byKey[key].push_back(e);
    }
    std::vector<Group> out;
    for (const auto& [key, members] : byKey)
        out.push_back({key.second, totals(members)});
    return out;
}

std::vector<std::pair<int, qint64>> runningProfit(const std::vector<Entry>& entries)
{
    std::vector<std::pair<int, qint64>> out;
    qint64 profit = 0;
    for (const Entry& e : entries) {
        if (!e.result.settled)
            continue;
        profit += e.result.payout - e.bet.stake;
        out.emplace_back(e.date, profit);
    }
    return out;
}

std::vector<std::pair<int, qint64>> monthlyProfit(const std::vector<Entry>& entries)
{
    std::map<int, qint64> months;
    for (const Entry& e : entries)
        if (e.result.settled)
            months[e.date / 100] += e.result.payout - e.bet.stake;
    return {months.begin(), months.end()};
}

QString dateText(int date)
{
    return date == 0 ? QString() : QString::asprintf("%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
}

QString dayText(const Entry& e)
{
    if (e.date)
        return QString::asprintf("%04d/%02d/%02d ", e.date / 10000, e.date / 100 % 100, e.date % 100) + e.course;
    const auto yy = parseNumber(e.bet.day.left(2).toLatin1());
    return (yy ? QString::number(era::fullYear(*yy)) + u' ' : QString()) + e.course + u' ' + e.kai + u"回"_s + e.nithi
         + u"日"_s;
}

QString returnText(const Totals& t)
{
    const auto r = t.returnRate();
    return r ? QString::number(*r * 100.0, 'f', 1) + u'%' : u"-"_s;
}

QString return95Text(const Totals& t)
{
    return t.return95 ? backtest::intervalText(t.return95) + u'%' : u"-"_s;
}


QString noIntervalReason(const Totals& t)
{
    if (t.return95 || t.races == 0)
        return {};
    return u"%1レースの馬券だけでは区間を出せません"_s.arg(t.races);
}

std::vector<QStringList> csvRows(const std::vector<Entry>& entries)
{
    std::vector<QStringList> rows = {u"day,race,date,course,ticket,numbers,stake,settled,hit,payout,marks"_s.split(u',')};
    for (const Entry& e : entries) {
        QStringList marks;
        for (own::Mark m : e.marks)
            marks << (m == own::Mark::None ? u"-"_s : own::markText(m));
        rows.push_back({e.bet.day, QString::number(e.bet.race), dateText(e.date), e.course, own::ticketText(e.bet.ticket),
                        e.bet.numbers, QString::number(e.bet.stake), e.result.settled ? u"1"_s : u"0"_s,
                        e.result.hit ? u"1"_s : u"0"_s, e.result.settled ? QString::number(e.result.payout) : QString(),
                        marks.join(u' ')});
    }
    return rows;
}

QStringList csvLines(const std::vector<Entry>& entries)
{
    QStringList lines;
    for (const QStringList& cells : csvRows(entries))
        lines << csv::line(cells);
    return lines;
}

std::vector<QStringList> spreadsheetRows(const std::vector<Entry>& entries)
{
    std::vector<QStringList> rows = {
        {u"日付"_s, u"競馬場"_s, u"開催"_s, u"R"_s, u"券種"_s, u"買い目"_s, u"自分の印"_s, u"金額"_s, u"結果"_s, u"払戻"_s}};
    for (const Entry& e : entries) {
        QStringList marks;
        for (own::Mark m : e.marks)
            marks << (m == own::Mark::None ? u"－"_s : own::markText(m));
        const QString date =
            e.date ? QString::asprintf("%04d/%02d/%02d", e.date / 10000, e.date / 100 % 100, e.date % 100) : QString();
        rows.push_back({date, e.course, e.kai + u"回"_s + e.nithi + u"日"_s, QString::number(e.bet.race),
                        own::ticketText(e.bet.ticket), e.bet.numbers, marks.join(u' '), QString::number(e.bet.stake),
                        !e.result.settled ? u"未確定"_s : e.result.hit ? u"的中"_s : u"外れ"_s,
                        e.result.settled ? QString::number(e.result.payout) : QString()});
    }
    return rows;
}

std::vector<own::Bet> recommendedBets(const RaceView& race, qint64 stake)
{
    std::vector<own::Bet> out;
    const tickets::Order& order = race.prediction.recommended;
    for (int runner : tickets::win(order))
        out.push_back({0, race.day, race.race, own::Ticket::Win, QString::number(runner), stake});
    for (const tickets::Pair& p : tickets::quinella(order, race.runners))
        if (p.first != p.second)
            out.push_back({0, race.day, race.race, own::Ticket::Quinella,
                           QString::number(p.first) + u'-' + QString::number(p.second), stake});
    return out;
}

} // namespace ts::ledger

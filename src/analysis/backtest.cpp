#include "analysis/backtest.h"

#include "analysis/prediction/prediction.h"
#include "analysis/tickets.h"
#include "datastore/codetables.h"
#include "datastore/horsefile.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "datastore/results.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace ts::backtest {

const QString& markText(Mark m)
{
    static const std::array<QString, MarkCount> texts = {
        u"◎"_s, u"○"_s, u"▲"_s,
        u"△"_s, u"Ｘ"_s, QString(),
    };
    return texts[std::size_t(m)];
}

QString whyText(Why why)
{
    switch (why) {
    case Why::NoResultsRecord: return u"成績レコードなし"_s;
    case Why::FieldSize: return u"出走頭数が読めない"_s;
    case Why::Payouts: return u"払戻が読めない"_s;
    case Why::Places: return u"着順が読めない"_s;
    case Why::CardRecord: return u"出馬表が途中で切れている"_s;
    case Why::HorseRecords: return u"馬ﾌｧｲﾙが途中で切れている"_s;
    case Why::DayFiles: return u"出馬表・馬ﾌｧｲﾙが開けない"_s;
    case Why::NoDate: return u"日付が読めない"_s;
    case Why::NoRaces: return u"レースなし"_s;
    }
    return {};
}

QString keyName(Key key)
{
    switch (key) {
    case Key::Course: return u"course"_s;
    case Key::Surface: return u"surface"_s;
    case Key::Distance: return u"distance"_s;
    case Key::Class: return u"class"_s;
    case Key::Runners: return u"runners"_s;
    case Key::Going: return u"going"_s;
    case Key::Month: return u"month"_s;
    case Key::Year: return u"year"_s;
    }
    return {};
}

std::optional<Key> keyNamed(const QString& name)
{
    for (const Key k : Keys)
        if (keyName(k) == name)
            return k;
    return std::nullopt;
}

namespace {


// Groups given by a fixed list of labels, in order.
GroupOf listed(const std::vector<QString>& labels, int index) { return {index, labels[std::size_t(index)]}; }

const std::vector<QString>& surfaceLabels()
{
    static const std::vector<QString> l = {u8("芝"), u8("ダート"), u8("障害")};
    return l;
}
// The distance categories racing people use: sprint, mile, intermediate, long, extended.
const std::vector<QString>& distanceLabels()
{
    static const std::vector<QString> l = {u8("1000-1300m"), u8("1301-1899m"), u8("1900-2100m"),
                                           u8("2101-2700m"), u8("2701m-"),     u8("不明")};
    return l;
}
const std::vector<QString>& classLabels()
{
    static const std::vector<QString> l = {u8("新馬"),       u8("未出走"),     u8("未勝利"), u8("500万以下"), u8("900万以下"),
                                           u8("1500万以下"), u8("オープン"), u8("障害"),   u8("その他")};
    return l;
}
const std::vector<QString>& runnersLabels()
{
    static const std::vector<QString> l = {u8("-8頭"), u8("9-12頭"), u8("13-16頭"), u8("17-18頭")};
    return l;
}
const std::vector<QString>& goingLabels()
{
    static const std::vector<QString> l = {u8("良"), u8("稍重"), u8("重"), u8("不良"), u8("不明")};
    return l;
}
const QString& unknownLabel()
{
    static const QString l = u8("不明");
    return l;
}

int classIndex(const RaceTraits& r)
{
    if (r.category == u"18" || r.category == u"19")
        return 7;
    static const char* const codes[] = {"701", "702", "703", "005", "009", "015", "999"};
    if (!classText(r.category, r.classCode, Wording::Board, r.date).isEmpty())
        for (int i = 0; i < 7; ++i)
            if (r.classCode == QLatin1String(codes[i]))
                return i;
    return 8;
}

} // namespace

GroupOf groupOf(Key key, const RaceTraits& r)
{
    switch (key) {
    case Key::Course: {
        const auto& all = racecourses();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (r.courseCode == QLatin1String(all[i].code))
                return {int(i), u8(all[i].name)};
        return {int(all.size()), u8(OtherCourseName)};
    }
    case Key::Surface: {
        const Surface s = surfaceOf(r.track);
        return listed(surfaceLabels(), s == Surface::Turf ? 0 : s == Surface::Dirt ? 1 : 2);
    }
    case Key::Distance: {
        const int d = r.distance;
        return listed(distanceLabels(), d < 1 ? 5 : d <= 1300 ? 0 : d <= 1899 ? 1 : d <= 2100 ? 2 : d <= 2700 ? 3 : 4);
    }
    case Key::Class: return listed(classLabels(), classIndex(r));
    case Key::Runners: return listed(runnersLabels(), r.runners <= 8 ? 0 : r.runners <= 12 ? 1 : r.runners <= 16 ? 2 : 3);
    case Key::Going: {
        const int g = r.going.size() == 1 && r.going[0] >= u'1' && r.going[0] <= u'4' ? r.going[0].unicode() - u'1' : 4;
        return listed(goingLabels(), g);
    }
    case Key::Month:
        if (r.date == 0)
            return {13, unknownLabel()};
        return {r.date / 100 % 100, QString::number(r.date / 100 % 100) + u"月"};
    case Key::Year:
        if (r.date == 0)
            return {99999, unknownLabel()};
        return {r.date / 10000, QString::number(r.date / 10000)};
    }
    return {};
}

std::vector<GroupOf> groupsOf(Key key)
{
    std::vector<GroupOf> out;
    auto all = [&](const std::vector<QString>& labels) {
        for (std::size_t i = 0; i < labels.size(); ++i)
            out.push_back({int(i), labels[i]});
    };
    switch (key) {
    case Key::Course:
        for (std::size_t i = 0; i < racecourses().size(); ++i)
            out.push_back({int(i), u8(racecourses()[i].name)});
        out.push_back({int(racecourses().size()), u8(OtherCourseName)});
        break;
    case Key::Surface: all(surfaceLabels()); break;
    case Key::Distance: all(distanceLabels()); break;
    case Key::Class: all(classLabels()); break;
    case Key::Runners: all(runnersLabels()); break;
    case Key::Going: all(goingLabels()); break;
    case Key::Month:
        for (int m = 1; m <= 12; ++m)
            out.push_back({m, QString::number(m) + u"月"});
        out.push_back({13, unknownLabel()});
        break;
    case Key::Year: break;
    }
    return out;
}

void add(Figures& into, const Figures& f)
{
    into.races += f.races;
    for (std::size_t m = 0; m < into.marks.size(); ++m) {
        into.marks[m].runners += f.marks[m].runners;
        into.marks[m].wins += f.marks[m].wins;
        into.marks[m].top2 += f.marks[m].top2;
        into.marks[m].top3 += f.marks[m].top3;
    }
    for (auto [a, b] : {std::pair{&into.win, &f.win}, std::pair{&into.quinella, &f.quinella},
                        std::pair{&into.favouriteWin, &f.favouriteWin},
                        std::pair{&into.favouriteQuinella, &f.favouriteQuinella}}) {
        a->tickets += b->tickets;
        a->hits += b->hits;
        a->stake += b->stake;
        a->payback += b->payback;
    }
}

QString rateText(long long part, long long whole)
{
    return whole == 0 ? u"-"_s : QString::number(100.0 * double(part) / double(whole), 'f', 1) + u'%';
}

namespace {
QString yen(long long amount) { return u"¥" + QString::number(amount); }
QString rateOf(const TicketCounts& t) { return rateText(t.payback, t.stake); }
} // namespace

QString summaryText(const Report& r)
{
    return u"バックテスト  " + QString::number(r.total.days) + u"日  " + QString::number(r.total.races)
        + u"レース  対象外 " + QString::number(r.skipped.size());
}

Table marksTable(const Figures& f)
{
    Table t{{u8("印"), u8("頭数"), u8("1着"), u8("1着率"), u8("2着内"), u8("2着内率"), u8("3着内"), u8("3着内率")}, {}};
    for (int m = 0; m < MarkCount; ++m) {
        const MarkCounts& c = f.marks[std::size_t(m)];
        t.rows.push_back({m == NoMark ? u8("無印") : markText(Mark(m)), QString::number(c.runners),
                          QString::number(c.wins), rateText(c.wins, c.runners), QString::number(c.top2),
                          rateText(c.top2, c.runners), QString::number(c.top3), rateText(c.top3, c.runners)});
    }
    return t;
}

Table ticketsTable(const Figures& f)
{
    Table t{{u8("馬券"), u8("点数"), u8("的中"), u8("的中率"), u8("投資"), u8("払戻"), u8("回収率")}, {}};
    for (const auto& [label, c] : {std::pair{"単勝 推奨", &f.win}, std::pair{"馬番連勝 推奨", &f.quinella},
                                   std::pair{"単勝 1番人気", &f.favouriteWin},
                                   std::pair{"馬番連勝 1・2番人気", &f.favouriteQuinella}})
        t.rows.push_back({u8(label), QString::number(c->tickets), QString::number(c->hits),
                          rateText(c->hits, c->tickets), yen(c->stake), yen(c->payback), rateOf(*c)});
    return t;
}

Table breakdownTable(const Report& r)
{
    Table t{{u8("区分"), u8("レース"), u8("◎1着率"), u8("◎3着内率"), u8("単勝推奨"), u8("馬連推奨"), u8("単勝1人気"),
             u8("馬連1・2人気")},
            {}};
    const auto row = [&](const QString& label, const Figures& f) {
        const MarkCounts& h = f.marks[Honmei];
        t.rows.push_back({label, QString::number(f.races), rateText(h.wins, h.runners), rateText(h.top3, h.runners),
                          rateOf(f.win), rateOf(f.quinella), rateOf(f.favouriteWin), rateOf(f.favouriteQuinella)});
    };
    for (const Group& g : r.groups)
        row(g.key.label, g.figures);
    row(u8("合計"), r.total);
    return t;
}

std::optional<int> dayDate(const QString& resultsPath)
{
    RecordFile f;
    if (!f.open(resultsPath))
        return std::nullopt;
    return results::dayDate(&f);
}

namespace {

Mark markOf(const QString& text)
{
    for (int m = Honmei; m < NoMark; ++m)
        if (text == markText(Mark(m)))
            return Mark(m);
    return NoMark;
}

std::optional<int> number(const QString& digits) { return parseNumber(digits.toLatin1()); }

// What one race pays on the tickets the backtest buys.
struct RacePays {
    struct Win {
        int horse;
        long long yen;
    };
    struct Quinella {
        int a, b;
        long long yen;
    };
    std::vector<Win> win;
    std::vector<Quinella> quinella;
};

// The win and quinella entries of the race; none when one of them cannot be read. A first number
// of 0 is an entry that pays nothing (no winner), so its amount is not needed.
std::optional<RacePays> readPaid(const RecordFile* f, int race)
{
    const auto stored = results::readPayouts(f, race);
    if (!stored)
        return std::nullopt;
    RacePays paid;
    for (const results::Paid& p : stored->win) {
        const auto horse = number(p.first);
        const auto yen = number(p.pay);
        if (!horse || (*horse != 0 && !yen))
            return std::nullopt;
        if (*horse != 0)
            paid.win.push_back({*horse, *yen});
    }
    for (const results::Paid& p : stored->quinella) {
        const auto a = number(p.first);
        const auto b = number(p.second);
        const auto yen = number(p.pay);
        if (!a || (*a != 0 && (!b || !yen)))
            return std::nullopt;
        if (*a != 0)
            paid.quinella.push_back({*a, *b, *yen});
    }
    return paid;
}

void buy(TicketCounts& t, long long payback, bool hit)
{
    ++t.tickets;
    t.stake += Stake;
    t.payback += payback;
    t.hits += hit ? 1 : 0;
}

void buyWin(TicketCounts& t, const RacePays& paid, int horse)
{
    long long yen = 0;
    bool hit = false;
    for (const RacePays::Win& w : paid.win)
        if (w.horse == horse) {
            yen += w.yen;
            hit = true;
        }
    buy(t, yen, hit);
}

void buyQuinella(TicketCounts& t, const RacePays& paid, int a, int b)
{
    long long yen = 0;
    bool hit = false;
    for (const RacePays::Quinella& q : paid.quinella)
        if ((q.a == a && q.b == b) || (q.a == b && q.b == a)) {
            yen += q.yen;
            hit = true;
        }
    buy(t, yen, hit);
}


// Races the day's files announce: the records the card file begins, or the results file does.
int announcedRaces(const RecordFile& card, const RecordFile* res)
{
    auto records = [](qint64 size, int recordSize) { return int(std::min<qint64>(card::MaxRaces, (size + recordSize - 1) / recordSize)); };
    return std::max(records(card.size(), card::RecordSize), res ? records(res->size(), results::RecordSize) : 0);
}

enum class Outcome { Counted, FilteredOut };

// Reads race `race` of the day open in `files` into `traits` and, when it passes the filter,
// counts it into `one`; the reason when it cannot be read.
std::optional<Why> countRace(const FileTable& files, int race, const Filter& filter, int date, RaceTraits& traits,
                             Figures& one, Outcome& outcome)
{
    const RecordFile& cardFile = files.at(CardFileNo);
    const RecordFile* res = files.file(ResultsFileNo);
    if (!results::hasRace(res, race))
        return Why::NoResultsRecord;
    if (cardFile.eofAt(card::raceBase(race) + card::Runners.pos + card::Runners.bytes - 1))
        return Why::CardRecord;
    const int runners = card::runnersOf(cardFile, race);
    if (runners < 1)
        return Why::FieldSize;
    // The last byte of the last runner's entry must be there.
    if (cardFile.eofAt(card::entryBase(race, runners) + card::TrainerCode.pos + card::TrainerCode.bytes - 1))
        return Why::CardRecord;
    const RecordFile& horseFile = files.at(HorseFileNo);
    if (horseFile.eofAt(horse::recordBase(card::horseIndex(cardFile, race, runners)) + horse::RecordSize))
        return Why::HorseRecords;
    const std::optional<RacePays> paid = readPaid(res, race);
    if (!paid)
        return Why::Payouts;

    std::array<int, card::MaxRunners + 1> place{};
    std::array<std::pair<int, int>, card::MaxRunners> favourites{}; // (popularity, horse), readable ranks only
    int ranked = 0;
    for (int n = 1; n <= runners; ++n) {
        const qint64 line = results::lineBase(race, n);
        const auto p = res->number(results::LinePlace, line);
        if (!p)
            return Why::Places;
        place[std::size_t(n)] = *p;
        const int popularity = res->number(results::LinePopularity, line).value_or(0);
        if (popularity >= 1 && popularity <= card::MaxRunners)
            favourites[std::size_t(ranked++)] = {popularity, n};
    }

    const qint64 base = card::raceBase(race);
    traits.date = date;
    traits.courseCode = cardFile.text(card::Course, base);
    traits.track = cardFile.text(card::Track, base);
    traits.distance = cardFile.number(card::Distance, base).value_or(0);
    traits.category = cardFile.text(card::Category, base);
    const std::optional<Field> classField = classFieldFor(traits.category);
    traits.classCode = classField ? cardFile.text(*classField, base) : QString();
    traits.runners = runners;
    traits.going = res->text(results::Going, results::raceBase(race));
    if ((filter.surface && groupOf(Key::Surface, traits).order != *filter.surface)
        || (filter.distance && groupOf(Key::Distance, traits).order != *filter.distance)
        || (filter.raceClass && groupOf(Key::Class, traits).order != *filter.raceClass)) {
        outcome = Outcome::FilteredOut;
        return std::nullopt;
    }

    // The board's prediction of the race: its marks and recommended order are all that is needed.
    const prediction::Result predicted =
        prediction::predict(cardFile, horseFile, files.at(StandardTimeFileNo), race);
    one.races = 1;
    for (int n = 1; n <= runners; ++n) {
        MarkCounts& m = one.marks[std::size_t(markOf(predicted.mark[std::size_t(n)]))];
        const int p = place[std::size_t(n)];
        ++m.runners;
        m.wins += p == 1 ? 1 : 0;
        m.top2 += p >= 1 && p <= 2 ? 1 : 0;
        m.top3 += p >= 1 && p <= 3 ? 1 : 0;
    }
    for (const int horse : tickets::win(predicted.recommended))
        buyWin(one.win, *paid, horse);
    for (const tickets::Pair& pair : tickets::quinella(predicted.recommended, runners))
        buyQuinella(one.quinella, *paid, pair.first, pair.second);

    std::sort(favourites.begin(), favourites.begin() + ranked); // a shared rank goes to the lower number first
    if (ranked >= 1)
        buyWin(one.favouriteWin, *paid, favourites[0].second);
    if (ranked >= 2 && runners >= tickets::QuinellaField)
        buyQuinella(one.favouriteQuinella, *paid, favourites[0].second, favourites[1].second);
    outcome = Outcome::Counted;
    return std::nullopt;
}

// The day's racecourse as the board names it: from the code of the card's first record.
QString dayCourse(const QString& cardPath)
{
    RecordFile f;
    f.open(cardPath);
    return racecourseName(f.text(card::Course, card::raceBase(1)));
}

struct DayRef {
    QString path, name;
    int date = 0; // 0: none
};

// The filed days with results at the racecourse asked for, in date order, the undated last.
std::vector<DayRef> daysToCount(const Filter& filter)
{
    std::vector<DayRef> days;
    for (const QString& path : openday::filedCardFiles()) {
        const QString name = QFileInfo(path).fileName();
        const QString resultsPath = root::seiseki() + openday::resultsFileName(name);
        if (!QFileInfo(resultsPath).isFile())
            continue;
        if (!filter.course.isEmpty() && dayCourse(path) != filter.course)
            continue;
        days.push_back({path, name, dayDate(resultsPath).value_or(0)});
    }
    std::stable_sort(days.begin(), days.end(), [](const DayRef& a, const DayRef& b) {
        return (a.date == 0 ? INT_MAX : a.date) < (b.date == 0 ? INT_MAX : b.date);
    });
    return days;
}

struct GroupCount {
    Group group;
    int lastDay = -1; // the day that last added a race
};

// What one day gives: its races as counted, and what was left out.
struct DayCount {
    std::vector<Skipped> skipped;
    std::vector<RaceOutcome> races;
};

DayCount countDay(FileTable& files, const DayRef& day, const Filter& filter)
{
    DayCount out;
    if (filter.from || filter.to) {
        if (day.date == 0) {
            out.skipped.push_back({day.name, 0, Why::NoDate});
            return out;
        }
        if ((filter.from && day.date < *filter.from) || (filter.to && day.date > *filter.to))
            return out;
    }
    if (openday::openDay(files, QFileInfo(day.path).absolutePath() + u'/', day.name) != openday::DayResult::Opened) {
        out.skipped.push_back({day.name, 0, Why::DayFiles});
        return out;
    }
    const int announced = announcedRaces(files.at(CardFileNo), files.file(ResultsFileNo));
    if (announced == 0)
        out.skipped.push_back({day.name, 0, Why::NoRaces});
    for (int r = 1; r <= announced; ++r) {
        RaceOutcome race{day.name, r, {}, {}};
        Outcome outcome = Outcome::FilteredOut;
        if (const auto why = countRace(files, r, filter, day.date, race.traits, race.figures, outcome))
            out.skipped.push_back({day.name, r, *why});
        else if (outcome == Outcome::Counted)
            out.races.push_back(std::move(race));
    }
    return out;
}

// Days are counted by a few workers, each with its own open files, and taken up in date order by
// the caller's thread, which does all the adding up and calls back. A worker keeps at most
// `Ahead` days of the others' work waiting, so memory stays that of a few days.
class DayQueue {
public:
    static constexpr int Ahead = 32;

    DayQueue(const std::vector<DayRef>& days, const Filter& filter) : m_days(days), m_filter(filter), m_done(days.size())
    {
        const int workers = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
        for (int w = 0; w < std::min<int>(workers, int(days.size())); ++w)
            m_workers.emplace_back([this] { work(); });
    }
    ~DayQueue()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }
    // The count of day d, once it is there; days must be taken in order.
    DayCount take(int d)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done[std::size_t(d)].has_value(); });
        DayCount out = std::move(*m_done[std::size_t(d)]);
        m_done[std::size_t(d)].reset();
        m_taken = d + 1;
        lock.unlock();
        m_changed.notify_all();
        return out;
    }

private:
    void work()
    {
        FileTable files;
        const bool opened = openday::openReferenceFiles(files) == openday::ReferenceResult::Opened;
        for (;;) {
            int d;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_next >= int(m_days.size()) || m_next < m_taken + Ahead; });
                if (m_stop || m_next >= int(m_days.size()))
                    break;
                d = m_next++;
            }
            DayCount count;
            if (opened)
                count = countDay(files, m_days[std::size_t(d)], m_filter);
            else // the reference files went away since the run began
                count.skipped.push_back({m_days[std::size_t(d)].name, 0, Why::DayFiles});
            {
                const std::lock_guard lock(m_mutex);
                m_done[std::size_t(d)] = std::move(count);
            }
            m_changed.notify_all();
        }
        files.closeAll();
    }

    const std::vector<DayRef>& m_days;
    const Filter& m_filter;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<DayCount>> m_done;
    int m_next = 0, m_taken = 0;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

} // namespace

openday::ReferenceResult run(FileTable& files, const Options& options, Report& report)
{
    report = {};
    const openday::ReferenceResult ref = openday::openReferenceFiles(files);
    if (ref != openday::ReferenceResult::Opened) {
        files.closeAll();
        return ref;
    }
    const std::vector<DayRef> days = daysToCount(options.filter);
    std::map<int, GroupCount> groups;
    {
        DayQueue queue(days, options.filter);
        for (int d = 0; d < int(days.size()); ++d) {
            if (options.onDay && !options.onDay(d, int(days.size())))
                break;
            DayCount day = queue.take(d);
            report.skipped.insert(report.skipped.end(), day.skipped.begin(), day.skipped.end());
            if (!day.races.empty())
                ++report.total.days;
            for (RaceOutcome& race : day.races) {
                race.figures.days = 1;
                add(report.total, race.figures);
                if (options.by) {
                    const GroupOf key = groupOf(*options.by, race.traits);
                    GroupCount& g = groups[key.order];
                    g.group.key = key;
                    if (g.lastDay != d)
                        ++g.group.figures.days;
                    g.lastDay = d;
                    add(g.group.figures, race.figures);
                }
                if (options.onRace)
                    options.onRace(race);
            }
        }
    }
    for (auto& [order, g] : groups)
        report.groups.push_back(std::move(g.group));
    files.closeAll();
    return ref;
}

} // namespace ts::backtest

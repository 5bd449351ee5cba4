#include "csv/in/daybuilder.h"

#include "datastore/codetables.h"
#include "datastore/digits.h"
#include "datastore/era.h"
#include "datastore/horsefile.h"
#include "datastore/people.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "datastore/results.h"
#include "platform/datatree.h"
#include "platform/recordbuffer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ts::csvin {

Codes codes(RunStore& store)
{
    Codes c;
    for (const auto& p : store.people(1))
        c.jockeys.insert(p.key, p.code);
    for (const auto& p : store.people(2))
        c.trainers.insert(p.key, p.code);
    return c;
}

namespace {

QString two(int v) { return QString::number(v % 100).rightJustified(2, u'0'); }

// Writes the record's fields and counts the texts that did not fit.
struct Writer {
    RecordBuffer b;
    int* cut;
    void text(const Field& f, const QString& t, qint64 base = 0)
    {
        if (!b.put(f, t, base))
            ++*cut;
    }
    // A number, or blanks when it is not known.
    void number(const Field& f, int v, qint64 base = 0)
    {
        if (v >= 0)
            b.putNumber(f, v, base);
    }
    // The race-day header every record of a day's files begins with: racecourse, year, meeting, day,
    // at the positions the card's and the results' field tables give them.
    void dayHeader(const Field& course, const Field& year, const Field& kai, const Field& nithi, const RaceRecord& day)
    {
        number(course, day.course);
        b.put(year, two(day.year));
        b.put(kai, QString(dayNumberChar(day.kai)));
        b.put(nithi, QString(dayNumberChar(day.nithi)));
    }
    // Minutes, seconds and tenths in four digits.
    void time(const Field& f, int tenths, qint64 base = 0)
    {
        if (tenths >= 0 && tenths < 6000)
            b.putNumber(f, tenths / 600 * 1000 + tenths % 600 / 10 * 10 + tenths % 10, base);
    }
};

// Grade of a past run: G1–G3, open, a named special race, an ordinary race.
QString gradeCode(const QString& grade, int classCode, const QString& name)
{
    if (grade.size() == 1 && grade >= u"A" && grade <= u"F")
        return grade; // given, or G1–G3
    if (grade == u"L" || classCode == 999)
        return u"D"_s;
    static const char* const conditionWords[] = {"新馬", "未勝利", "未出走", "勝クラス", "万下", "歳以上", "歳"};
    if (name.isEmpty())
        return u"F"_s;
    for (const char* w : conditionWords)
        if (name.contains(QString::fromUtf8(w)))
            return u"F"_s;
    return u"E"_s;
}

enum Band { Short, Middle, Long };
Band bandOf(int distance) { return distance <= 1600 ? Short : distance <= 2200 ? Middle : Long; }

void count(std::array<int, 4>& c, int place) { ++c[std::size_t(std::min(place, 4) - 1)]; }

void putCounts(RecordBuffer& b, qint64 base, const std::array<int, 4>& c)
{
    for (int i = 0; i < 4; ++i)
        b.putNumber(digits(i * 3, 3), std::min(c[std::size_t(i)], 999), base);
}

// The statistics entries a career counts in (see Career::counts).
constexpr std::array<int, 10> StatsEntries = {1, 2, 3, 4, 18, 19, 20, 21, 22, 23};
constexpr qsizetype RunsBytes = 5 * horse::RunSize;

QByteArray horseRecord(const RunnerRecord& r, const Career& career, int* cut)
{
    using namespace ts::horse;
    Writer w{RecordBuffer(RecordSize), cut};
    w.text(Name, r.horseName);
    w.text(Owner, r.owner);
    w.number(Coat, r.coat);
    if (r.birthYear > 0)
        w.b.put(BirthYear, two(r.birthYear));
    if (r.birthDate > 0) {
        w.number(BirthMonth, r.birthDate / 100);
        w.number(BirthDay, r.birthDate % 100);
    }
    w.text(Sire, r.sire);
    w.text(Dam, r.dam);
    w.text(DamSire, r.damSire);
    w.text(DamDam, r.damDam);
    for (std::size_t i = 0; i < StatsEntries.size(); ++i)
        putCounts(w.b, statsBase(0, StatsEntries[i]), career.counts[i]);
    if (!career.runs.isEmpty())
        w.b.putRaw(RunsStart, career.runs);
    *cut += career.cut;
    return w.b.bytes();
}

const RunnerRecord* runnerAt(const StoredRace& r, int uma)
{
    for (const RunnerRecord& x : r.runners)
        if (x.uma == uma)
            return &x;
    return nullptr;
}

int fieldOf(const StoredRace& r) { return r.runners.empty() ? 0 : std::min(18, r.runners.back().uma); }

QByteArray cardRecord(const StoredRace& sr, const RaceRecord& day, const Codes& codes, int* cut)
{
    using namespace ts::card;
    const RaceRecord& r = sr.race;
    Writer w{RecordBuffer(RecordSize), cut};
    w.dayHeader(Course, Year, Kai, Nithi, day);
    w.text(RaceName, r.name);
    w.b.put(Category, r.category);
    w.number(WeightRule, r.weightRule);
    if (const auto f = classFieldFor(r.category); f && r.classCode >= 0)
        w.b.putNumber(*f, r.classCode);
    w.number(Distance, r.distance);
    w.b.put(Track, r.track);
    const int n = fieldOf(sr);
    w.b.putNumber(Runners, n);
    for (int uma = 1; uma <= n; ++uma) {
        const RunnerRecord* x = runnerAt(sr, uma);
        if (!x)
            continue;
        const qint64 base = entryBase(1, uma);
        w.number(Sex, x->sex, base);
        w.number(Weight, x->weight, base);
        w.b.put(JockeyCode, codes.jockeys.value(x->jockeyKey), base);
        w.b.put(TrainerCode, codes.trainers.value(x->trainerKey), base);
    }
    return w.b.bytes();
}

QByteArray resultsRecord(const StoredRace& sr, const RaceRecord& day, int* cut)
{
    using namespace ts::results;
    const RaceRecord& r = sr.race;
    Writer w{RecordBuffer(RecordSize), cut};
    w.dayHeader(Course, Year, Kai, Nithi, day);
    w.number(RaceNo, r.raceNo);
    w.number(Month, r.date / 100 % 100);
    w.number(Day, r.date % 100);
    w.text(RaceName, r.name);
    w.b.putNumber(Edition, std::max(0, r.edition));
    w.number(Weather, r.weather);
    w.number(Going, r.going);
    const int n = fieldOf(sr);
    w.b.putNumber(Runners, n);

    // Paid combinations by pool; without a payouts file the win payout is the winner's odds.
    std::map<Pool, std::vector<const PayRecord*>> pools;
    for (const PayRecord& p : sr.payouts)
        pools[p.pool].push_back(&p);
    std::vector<PayRecord> fromOdds;
    if (sr.payouts.empty()) {
        for (const RunnerRecord& x : sr.runners)
            if (x.place == 1 && x.odds > 0)
                fromOdds.push_back({r.raceId, Pool::Win, 0, x.uma, 0, qint64(x.odds) * 10});
        for (const PayRecord& p : fromOdds)
            pools[Pool::Win].push_back(&p);
    }
    const auto amount = [&](const Field& f, qint64 yen) {
        const QString t = QString::number(yen);
        if (t.size() > f.chars)
            ++*cut;
        w.b.put(f, t.rightJustified(f.chars, u' ', true));
    };
    const auto single = [&](Pool pool, std::initializer_list<std::pair<Field, Field>> slots) {
        const auto& list = pools[pool];
        std::size_t i = 0;
        for (const auto& [horse, pay] : slots) {
            if (i < list.size()) {
                w.b.putNumber(horse, list[i]->first);
                amount(pay, list[i]->yen);
            } else {
                w.b.putNumber(horse, 0);
                amount(pay, 0);
            }
            ++i;
        }
        *cut += int(list.size() > i ? list.size() - i : 0);
    };
    const auto pair = [&](Pool pool, std::initializer_list<std::array<Field, 3>> slots) {
        const auto& list = pools[pool];
        std::size_t i = 0;
        for (const auto& s : slots) {
            const bool there = i < list.size();
            w.b.putNumber(s[0], there ? std::min(list[i]->first, list[i]->second) : 0);
            w.b.putNumber(s[1], there ? std::max(list[i]->first, list[i]->second) : 0);
            amount(s[2], there ? list[i]->yen : 0);
            ++i;
        }
        *cut += int(list.size() > i ? list.size() - i : 0);
    };
    single(Pool::Win, {{WinHorse, WinPay}, {Win2Horse, Win2Pay}});
    single(Pool::Place, {{PlaceHorse[0], PlacePay[0]}, {PlaceHorse[1], PlacePay[1]}, {PlaceHorse[2], PlacePay[2]}});
    pair(Pool::Bracket, {{WakuA, WakuB, WakuPay}, {Waku2A, Waku2B, Waku2Pay}});
    pair(Pool::Quinella, {{UmaA, UmaB, UmaPay}, {Uma2A, Uma2B, Uma2Pay}});

    for (int uma = 1; uma <= n; ++uma) {
        const RunnerRecord* x = runnerAt(sr, uma);
        if (!x)
            continue;
        const qint64 base = lineBase(1, uma);
        w.number(LineFrame, x->frame, base);
        w.b.putNumber(LinePlace, std::max(0, x->place), base);
        w.time(LineTime, x->time, base);
        w.number(LineWeight, x->weight, base);
        w.number(LineBodyWeight, x->bodyWeight, base);
        for (int c = 0; c < 4; ++c)
            w.b.putNumber(LineCorner[std::size_t(c)], std::max(0, x->corners[std::size_t(c)]), base);
        w.number(LineLast3F, x->last3f, base);
        w.number(LinePopularity, x->popularity, base);
    }
    return w.b.bytes();
}

// CP932 bytes of a field's texts that come again and again (jockeys, the winner's name in each
// runner's past run), each encoded once.
class Encoded {
public:
    explicit Encoded(const Field& f) : m_field(f) {}
    // Writes the text into the field at `base`; false when it did not fit whole (as RecordBuffer::put).
    bool put(RecordBuffer& b, QByteArrayView utf8, qint64 base)
    {
        auto it = m_done.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
        if (it == m_done.constEnd()) {
            if (m_done.size() >= 1 << 14)
                m_done.clear(); // a cache, not a list of every name
            RecordBuffer one(m_field.bytes);
            const bool whole = one.put({1, m_field.chars, m_field.bytes}, QString::fromUtf8(utf8));
            it = m_done.insert(utf8.toByteArray(), {one.bytes(), whole});
        }
        b.putRaw(base + m_field.pos, it->first);
        return it->second;
    }

private:
    Field m_field;
    QHash<QByteArray, std::pair<QByteArray, bool>> m_done;
};

// The rows of the walk: every run of every race of the dates read, in date order and, as the
// horses' past runs are ordered, by race id; each race's runs by number. A value not known is -1.
const char* const WalkQuery =
    "SELECT ra.race_id, ra.date, ra.day_key, ra.past_only, IFNULL(ra.course, -1), IFNULL(ra.year, -1), "
    "IFNULL(ra.kai, -1), IFNULL(ra.nithi, -1), IFNULL(ra.class_code, -1), IFNULL(ra.distance, -1), ra.track, ra.name, "
    "ra.grade, IFNULL(ra.weather, -1), IFNULL(ra.going, -1), IFNULL(ra.field_size, -1), r.uma, IFNULL(r.place, -1), "
    "r.horse_key, r.horse_name, r.other_horse, IFNULL(r.winner_time, -1), IFNULL(r.frame, -1), IFNULL(r.time, -1), "
    "IFNULL(r.weight, -1), IFNULL(r.body_weight, -1), IFNULL(r.c1, -1), IFNULL(r.c2, -1), IFNULL(r.c3, -1), "
    "IFNULL(r.c4, -1), IFNULL(r.last3f, -1), IFNULL(r.popularity, -1), COALESCE(r.run_jockey, r.jockey) "
    "FROM races ra CROSS JOIN runs r ON r.race_id = ra.race_id WHERE ra.date BETWEEN ? AND ? "
    "ORDER BY ra.date, ra.race_id, r.uma";
enum WalkColumn {
    RaceId, Date, DayKey, PastOnly, Course, Year, Kai, Nithi, ClassCode, Distance, Track, RaceName, Grade, Weather,
    Going, FieldSize, Uma, Place, HorseKey, HorseName, OtherHorse, WinnerTime, Frame, Time, Weight, BodyWeight, C1,
    Last3F = C1 + 4, Popularity, Jockey
};

// The rows of a few consecutive dates, read on a thread of their own ahead of the walk.
struct Span {
    struct Text {
        qsizetype at, size; // in `text`
    };
    struct Race {
        Text raceId, dayKey, track, name, grade;
        int date, course, year, kai, nithi, classCode, distance, weather, going, fieldSize;
        bool pastOnly;
        std::size_t runs; // its runs: those after the previous race's
    };
    struct Run {
        int uma, place;
        Text horse, name, other, jockey;
        int winnerTime, frame, time, weight, bodyWeight;
        std::array<int, 4> corners;
        int last3f, popularity;
    };
    int from = 0, to = 0; // dates
    std::vector<Race> races;
    std::vector<Run> runs;
    std::string text;

    Text put(QByteArrayView v)
    {
        text.append(v.data(), std::size_t(v.size()));
        return {qsizetype(text.size()) - v.size(), v.size()};
    }
    std::string_view operator[](Text t) const { return {text.data() + t.at, std::size_t(t.size)}; }
    bool read(sql::Statement& s);
};

QByteArrayView view(std::string_view v) { return {v.data(), qsizetype(v.size())}; }

bool Span::read(sql::Statement& s)
{
    s.reset();
    s.bind(1, qint64(from)).bind(2, qint64(to));
    const auto number = [&](int column) { return int(s.integer(column)); };
    while (s.step()) {
        if (races.empty() || s.utf8(RaceId) != view((*this)[races.back().raceId])) {
            races.push_back({put(s.utf8(RaceId)), put(s.utf8(DayKey)), put(s.utf8(Track)), put(s.utf8(RaceName)),
                             put(s.utf8(Grade)), number(Date), number(Course), number(Year), number(Kai), number(Nithi),
                             number(ClassCode), number(Distance), number(Weather), number(Going), number(FieldSize),
                             s.integer(PastOnly) != 0, 0});
        }
        runs.push_back({number(Uma), number(Place), put(s.utf8(HorseKey)), put(s.utf8(HorseName)),
                        put(s.utf8(OtherHorse)), put(s.utf8(Jockey)), number(WinnerTime), number(Frame), number(Time),
                        number(Weight), number(BodyWeight),
                        {number(C1), number(C1 + 1), number(C1 + 2), number(C1 + 3)}, number(Last3F), number(Popularity)});
        ++races.back().runs;
    }
    return s.done();
}

// One pass over the runs in date order: each race's placed runs become past-run entries of their
// horses once the walk leaves the race's date, so that a race sees only the runs of earlier dates.
// The rows are read in spans of dates on other threads, each with a connection of its own.
class Walk {
public:
    explicit Walk(const std::function<bool(DayCareers&&)>& take) : m_take(take) {}
    bool run(const QString& rootDir, QString* error);

private:
    struct Horse {
        std::array<std::array<int, 4>, 10> counts{};
        QByteArray runs;           // five past-run entries in a ring, the latest at `latest`
        int latest = 0;
        std::array<int, 5> cuts{}; // of the entries in `runs`, by place in the ring
        int cut = 0;
    };
    // What a run of the date being walked brings its horse once the walk goes on to the next date.
    struct Passed {
        Horse* horse;
        qsizetype entry; // in m_entries
        int cut, place, surface, band;
    };
    struct Open {
        DayCareers day;
        int races = 0; // left to walk
    };

    bool findDays(sql::Database& db, int* from, int* to);
    bool walk(const Span& span);
    bool race(const Span& span, const Span::Race& race, std::span<const Span::Run> runs);
    void endDate();
    Horse* horse(std::string_view key, bool add);

    const std::function<bool(DayCareers&&)>& m_take;
    QHash<QByteArray, Open> m_days;         // pending days not yet handed over, by day key
    std::optional<QSet<QByteArray>> m_only; // the horses followed, when not all are
    // Horses by key, in a node-based map: a Passed holds its horse while others are added.
    struct KeyHash : std::hash<std::string_view> {
        using is_transparent = void;
    };
    std::unordered_map<std::string, Horse, KeyHash, std::equal_to<>> m_horses;
    int m_date = std::numeric_limits<int>::min();
    std::vector<Passed> m_passed;
    QByteArray m_entries; // of m_passed
    RecordBuffer m_entry{horse::RunSize};
    std::vector<std::pair<Horse*, bool>> m_found; // of the race's runs: the horse, and whether followed
    Encoded m_other{horse::RunOtherHorse}, m_jockey{horse::RunJockey};
};

bool Walk::findDays(sql::Database& db, int* from, int* to)
{
    // Races without runs have nothing to wait for.
    sql::Statement s(db, "SELECT p.day_key, COUNT(ra.race_id), MIN(ra.date), MAX(ra.date) FROM pending p LEFT JOIN races ra "
                         "ON ra.day_key = p.day_key AND ra.past_only = 0 AND EXISTS (SELECT 1 FROM runs r WHERE r.race_id = ra.race_id) "
                         "GROUP BY p.day_key");
    *from = std::numeric_limits<int>::max();
    *to = -1;
    std::vector<DayCareers> empty;
    while (s.step()) {
        const QString key = s.text(0);
        if (key == QLatin1String(PeoplePending))
            continue;
        const int races = int(s.integer(1));
        DayCareers day;
        day.key = key;
        if (races == 0) {
            empty.push_back(std::move(day));
            continue;
        }
        *from = std::min(*from, int(s.integer(2)));
        *to = std::max(*to, int(s.integer(3)));
        m_days.insert(key.toUtf8(), {std::move(day), races});
    }
    if (!db.ok())
        return false;
    for (DayCareers& day : empty)
        if (!m_take(std::move(day)))
            return false;
    if (m_days.size() > 64) {
        *from = 0; // every horse, from the first run stored
        return true;
    }
    // A few days' horses are looked up by the horse index, much cheaper than walking every earlier
    // run to find theirs: the walk then starts at the earliest run of any of them and follows only them.
    m_only.emplace();
    sql::Statement horses(db, "SELECT DISTINCT r.horse_key FROM pending p JOIN races ra ON ra.day_key = p.day_key "
                              "AND ra.past_only = 0 CROSS JOIN runs r ON r.race_id = ra.race_id");
    sql::Statement first(db, "SELECT MIN(ra.date) FROM runs r CROSS JOIN races ra ON ra.race_id = r.race_id "
                             "WHERE r.horse_key = ? AND r.place >= 1");
    while (horses.step()) {
        const QString key = horses.text(0);
        m_only->insert(key.toUtf8());
        first.reset();
        first.bind(1, key);
        if (first.step() && !first.isNull(0))
            *from = std::min(*from, int(first.integer(0)));
    }
    return db.ok();
}

bool Walk::run(const QString& rootDir, QString* error)
{
    // A small page cache each: the system's file cache serves them all.
    const auto open = [&](RunStore& store) { return store.open(rootDir) && store.db().exec("PRAGMA cache_size=-8192;"); };
    RunStore store;
    int from = 0, to = 0;
    if (!open(store) || !findDays(store.db(), &from, &to)) {
        *error = store.error();
        return false;
    }
    if (m_days.isEmpty())
        return true;
    std::vector<std::unique_ptr<Span>> spans;
    {
        constexpr int Dates = 8;
        sql::Statement s(store.db(), "SELECT DISTINCT date FROM races WHERE date BETWEEN ? AND ? ORDER BY date");
        s.bind(1, qint64(from)).bind(2, qint64(to));
        for (int n = 0; s.step(); ++n) {
            if (n % Dates == 0) {
                spans.push_back(std::make_unique<Span>());
                spans.back()->from = int(s.integer(0));
            }
            spans.back()->to = int(s.integer(0));
        }
        if (!store.db().ok()) {
            *error = store.error();
            return false;
        }
    }

    // Read up to a few spans ahead of the walk.
    const std::size_t readers = std::min<std::size_t>(spans.size(), 4), ahead = 2 * readers;
    std::mutex m;
    std::condition_variable changed;
    std::vector<bool> read(spans.size());
    std::size_t next = 0, taken = 0; // the next span to read; the spans the walk has taken
    bool stop = false;
    QString why;
    const auto reader = [&] {
        RunStore own;
        bool ok = open(own);
        std::optional<sql::Statement> s;
        if (ok)
            s.emplace(own.db(), WalkQuery);
        while (ok) {
            std::unique_lock lock(m);
            changed.wait(lock, [&] { return stop || next == spans.size() || next < taken + ahead; });
            if (stop || next == spans.size())
                return;
            const std::size_t i = next++;
            lock.unlock();
            ok = spans[i]->read(*s);
            lock.lock();
            read[i] = ok;
            changed.notify_all();
        }
        const std::lock_guard lock(m);
        if (why.isEmpty())
            why = own.error();
        stop = true;
        changed.notify_all();
    };
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < readers; ++k)
        threads.emplace_back(reader);
    bool ok = true;
    for (std::size_t i = 0; i < spans.size() && ok; ++i) {
        std::unique_ptr<Span> span;
        {
            std::unique_lock lock(m);
            changed.wait(lock, [&] { return stop || read[i]; });
            if (!read[i])
                break;
            span = std::move(spans[i]);
            taken = i + 1;
            changed.notify_all();
        }
        ok = walk(*span);
    }
    {
        const std::lock_guard lock(m);
        ok = ok && !stop;
        stop = true;
        changed.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    if (!why.isEmpty()) {
        *error = why;
        return false;
    }
    if (!ok)
        return false;
    // Days whose races were not all walked (none should be): handed over with what there is.
    std::vector<DayCareers> left;
    for (Open& o : m_days)
        left.push_back(std::move(o.day));
    m_days.clear();
    for (DayCareers& day : left)
        if (!m_take(std::move(day)))
            return false;
    return true;
}

bool Walk::walk(const Span& span)
{
    std::size_t first = 0;
    for (const Span::Race& r : span.races) {
        if (r.date != m_date) {
            endDate();
            m_date = r.date;
        }
        if (!race(span, r, std::span(span.runs).subspan(first, r.runs)))
            return false;
        first += r.runs;
    }
    return true;
}

Walk::Horse* Walk::horse(std::string_view key, bool add)
{
    const auto it = m_horses.find(key);
    if (it != m_horses.end())
        return &it->second;
    return add ? &m_horses.emplace(std::string(key), Horse{}).first->second : nullptr;
}

bool Walk::race(const Span& span, const Span::Race& race, std::span<const Span::Run> runs)
{
    // Each run's horse, found once; made for a run that becomes one of its past runs.
    m_found.clear();
    for (const Span::Run& r : runs) {
        const std::string_view key = span[r.horse];
        const bool followed = r.place >= 1 && (!m_only || m_only->contains(QByteArray::fromRawData(key.data(), qsizetype(key.size()))));
        m_found.emplace_back(horse(key, followed), followed);
    }
    if (!race.pastOnly) {
        const std::string_view dayKey = span[race.dayKey];
        const auto open = m_days.find(QByteArray::fromRawData(dayKey.data(), qsizetype(dayKey.size())));
        if (open != m_days.end()) {
            DayCareers& day = open->day;
            DayCareers::Race careers{QString::fromUtf8(view(span[race.raceId])), {}};
            careers.runners.reserve(runs.size());
            for (std::size_t i = 0; i < runs.size(); ++i) {
                const Horse* h = m_found[i].first;
                if (!h || h->runs.isEmpty()) {
                    careers.runners.push_back({runs[i].uma, {}, 0, -1});
                    continue;
                }
                // Copied, not shared: the walk changes its own as the horse runs on.
                careers.runners.push_back({runs[i].uma, h->counts, h->cut, day.runs.size()});
                const qsizetype latest = h->latest * horse::RunSize;
                day.runs += QByteArrayView(h->runs).sliced(latest);
                day.runs += QByteArrayView(h->runs).first(latest);
            }
            day.races.push_back(std::move(careers));
            if (--open->races == 0) {
                DayCareers whole = std::move(open->day);
                m_days.erase(open);
                if (!m_take(std::move(whole)))
                    return false;
            }
        }
    }

    // What the other rows of the race tell, where a run's own row does not: the field, the other
    // horse (the winner; for a winner the other winner of a dead heat, else the runner-up) and the
    // winner's time.
    int field = 0;
    std::vector<const Span::Run*> placed; // places 1 and 2, by place then number
    for (const Span::Run& r : runs) {
        field = std::max(field, r.uma);
        if (r.place == 1 || r.place == 2)
            placed.push_back(&r);
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Span::Run* a, const Span::Run* b) { return a->place < b->place; });
    const Span::Run* winner = !placed.empty() && placed.front()->place == 1 ? placed.front() : nullptr;

    // The race's fields of a past-run entry, the same for each of its runners.
    using namespace ts::horse;
    const QString track = QString::fromUtf8(view(span[race.track])), name = QString::fromUtf8(view(span[race.name]));
    int unused = 0;
    Writer entry{RecordBuffer(RunSize), &unused};
    entry.number(RunCourse, race.course, 1);
    entry.b.put(RunYear, two(race.year), 1);
    entry.b.put(RunKai, QString(dayNumberChar(race.kai)), 1);
    entry.b.put(RunNithi, QString(dayNumberChar(race.nithi)), 1);
    entry.number(RunMonth, race.date / 100 % 100, 1);
    entry.number(RunDay, race.date % 100, 1);
    entry.number(RunClass, race.classCode, 1);
    entry.number(RunDistance, race.distance, 1);
    entry.b.put(RunTrack, track, 1);
    entry.b.put(RunRaceName, name, 1); // three characters by design: not counted as cut
    entry.b.put(RunGrade, gradeCode(QString::fromUtf8(view(span[race.grade])), race.classCode, name), 1);
    entry.number(RunWeather, race.weather, 1);
    entry.number(RunGoing, race.going, 1);
    entry.number(RunRunners, race.fieldSize >= 0 ? race.fieldSize : field, 1);

    const bool turf = track >= u"11" && track <= u"22";
    const bool dirt = track == u"23" || track == u"24";
    const bool right = track == u"24" || (track >= u"17" && track <= u"22");
    const int surface = turf ? (right ? 0 : 1) : dirt ? (right ? 2 : 3) : -1;
    const int band = turf ? 4 + bandOf(race.distance) : dirt ? 7 + bandOf(race.distance) : -1;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!m_found[i].second)
            continue;
        const Span::Run& r = runs[i];
        const Span::Run* other = nullptr;
        for (const Span::Run* p : placed)
            if (p->uma != r.uma && (r.place == 1 || p->place == 1)) {
                other = p;
                break;
            }
        int cut = 0;
        m_entry.putRaw(1, entry.b.bytes());
        Writer w{std::move(m_entry), &cut};
        w.number(RunUmaBan, r.uma, 1);
        if (!m_other.put(w.b, view(span[r.other.size > 0 || !other ? r.other : other->name]), 1))
            ++cut;
        w.time(RunWinnerTime, r.winnerTime >= 0 || !winner ? r.winnerTime : winner->time, 1);
        w.number(RunFrame, r.frame, 1);
        w.number(RunPlace, r.place, 1);
        w.time(RunTime, r.time, 1);
        w.number(RunWeight, r.weight, 1);
        w.number(RunBodyWeight, r.bodyWeight, 1);
        for (int c = 0; c < 4; ++c)
            w.number(RunCorner[std::size_t(c)], std::max(0, r.corners[std::size_t(c)]), 1);
        w.number(RunLast3F, r.last3f, 1);
        if (!m_jockey.put(w.b, view(span[r.jockey]), 1))
            ++cut;
        w.number(RunPopularity, r.popularity, 1);
        m_passed.push_back({m_found[i].first, m_entries.size(), cut, r.place, surface, band});
        m_entries += w.b.bytes();
        m_entry = std::move(w.b);
    }
    return true;
}

void Walk::endDate()
{
    for (const Passed& p : m_passed) {
        Horse& h = *p.horse;
        if (h.runs.isEmpty())
            h.runs = QByteArray(RunsBytes, ' ');
        h.latest = (h.latest + 4) % 5; // the oldest makes way
        std::memcpy(h.runs.data() + h.latest * horse::RunSize, m_entries.constData() + p.entry, std::size_t(horse::RunSize));
        h.cut += p.cut - h.cuts[std::size_t(h.latest)];
        h.cuts[std::size_t(h.latest)] = p.cut;
        if (p.surface >= 0) {
            count(h.counts[std::size_t(p.surface)], p.place);
            count(h.counts[std::size_t(p.band)], p.place);
        }
    }
    m_passed.clear();
    m_entries.resize(0);
}

} // namespace

Career DayCareers::of(const QString& raceId, int uma) const
{
    for (const Race& r : races)
        if (r.raceId == raceId)
            for (const Runner& x : r.runners)
                if (x.uma == uma)
                    return {x.counts, x.runs < 0 ? QByteArrayView() : QByteArrayView(runs).sliced(x.runs, RunsBytes), x.cut};
    return {};
}

bool walkDays(const QString& rootDir, const std::function<bool(DayCareers&&)>& take, QString* error)
{
    Walk walk(take);
    return walk.run(rootDir, error);
}

DayFiles dayNames(const QString& dayKey)
{
    // "YYYY-CC-KK-DD" as records.cpp makes it.
    const QStringList p = dayKey.split(u'-');
    const int year = p.value(0).toInt(), course = p.value(1).toInt(), kai = p.value(2).toInt(), nithi = p.value(3).toInt();
    DayFiles d;
    const QString name = racecourseName(two(course));
    const QString k = QString(dayNumberChar(kai));
    d.name = two(year) + name + k + dayNumberChar(nithi);
    d.cardPath = root::meeting(name, k) + d.name + u".dat";
    d.horsePath = root::meeting(name, k) + d.name + u".ddt";
    d.resultsPath = root::seiseki() + d.name + u".sei";
    if (kai > 35 || nithi > 35)
        ++d.cut; // no letter holds it
    return d;
}

std::optional<DayFiles> buildDay(RunStore& store, const DayCareers& day, const Codes& codes)
{
    const std::vector<StoredRace> races = store.day(day.key);
    if (races.empty())
        return std::nullopt;
    const RaceRecord& first = races.front().race;

    DayFiles d = dayNames(day.key);

    // Races by their number: a race the rows lack is an empty record in its place.
    const int last = std::min(12, races.back().race.raceNo);
    bool places = false;
    for (int no = 1; no <= last; ++no) {
        const auto it = std::find_if(races.begin(), races.end(), [&](const StoredRace& r) { return r.race.raceNo == no; });
        if (it == races.end()) {
            StoredRace empty;
            empty.race = first;
            empty.race.raceNo = no;
            empty.race.name.clear();
            d.card += cardRecord(empty, first, codes, &d.cut);
            d.results += resultsRecord(empty, first, &d.cut);
            continue;
        }
        d.card += cardRecord(*it, first, codes, &d.cut);
        d.results += resultsRecord(*it, first, &d.cut);
        const int n = fieldOf(*it);
        for (int uma = 1; uma <= n; ++uma) {
            const RunnerRecord* x = runnerAt(*it, uma);
            if (!x) {
                d.horse += QByteArray(horse::RecordSize, ' ');
                continue;
            }
            places = places || x->place >= 0;
            d.horse += horseRecord(*x, day.of(it->race.raceId, uma), &d.cut);
        }
    }
    if (!places)
        d.results.clear();
    return d;
}

QByteArray buildPeople(RunStore& store, int role, const QByteArray& kept, int* cut)
{
    const people::Layout& l = role == 1 ? people::Jockey : people::Trainer;
    const std::vector<RunStore::Person> persons = store.people(role);
    QHash<QString, int> index;
    for (std::size_t i = 0; i < persons.size(); ++i)
        index.insert(persons[i].key, int(i));

    struct Stats {
        std::array<std::array<int, 4>, 18> courses{};
        std::array<std::array<int, 4>, 6> bands{};
    };
    std::vector<std::array<Stats, 2>> stats(persons.size()); // [0] this year, [1] last year
    const int latest = store.latestDate();
    const int year = latest > 0 ? latest / 10000 : 0;
    const char* const column = role == 1 ? "r.jockey_key" : "r.trainer_key";
    // CROSS JOIN keeps the races first: the year (or grade) picks few of them, each with its runs
    // under the primary key, where the other order would read every run.
    {
        const QByteArray q = QByteArray("SELECT ") + column + ", ra.year, ra.course, ra.track, ra.distance, r.place "
                             "FROM races ra CROSS JOIN runs r ON r.race_id = ra.race_id "
                             "WHERE ra.year IN (?, ?) AND ra.past_only = 0 AND r.place >= 1";
        sql::Statement s(store.db(), q.constData());
        s.bind(1, qint64(year)).bind(2, qint64(year - 1));
        while (s.step()) {
            const auto it = index.constFind(s.text(0));
            if (it == index.constEnd())
                continue;
            const int y = int(s.integer(1)), course = int(s.integer(2)), distance = int(s.integer(4)), place = int(s.integer(5));
            const QString track = s.text(3);
            const bool turf = track >= u"11" && track <= u"22";
            const bool dirt = track == u"23" || track == u"24";
            if (!turf && !dirt)
                continue;
            Stats& st = stats[std::size_t(*it)][y == year ? 0 : 1];
            // 札幌 and 函館 one entry each, the others turf and dirt.
            const int k = course <= 2 ? course : 3 + (course - 3) * 2 + (dirt ? 1 : 0);
            count(st.courses[std::size_t(k - 1)], place);
            count(st.bands[std::size_t(bandOf(distance) * 2 + (dirt ? 1 : 0))], place);
        }
    }
    // Up to three main graded wins: the highest grade first, then the latest.
    std::vector<std::vector<std::array<QString, 8>>> wins(persons.size());
    {
        const QByteArray q = QByteArray("SELECT ") + column + ", ra.course, ra.year, ra.kai, ra.nithi, ra.race_no, ra.name, "
                             "r.horse_name, ra.grade FROM races ra CROSS JOIN runs r ON r.race_id = ra.race_id "
                             "WHERE ra.grade IN ('A', 'B', 'C') AND ra.past_only = 0 AND r.place = 1 "
                             "ORDER BY ra.grade, ra.date DESC, ra.race_id DESC";
        sql::Statement s(store.db(), q.constData());
        while (s.step()) {
            const auto it = index.constFind(s.text(0));
            if (it == index.constEnd() || wins[std::size_t(*it)].size() >= 3)
                continue;
            wins[std::size_t(*it)].push_back({two(int(s.integer(1))), two(int(s.integer(2))),
                                              QString(dayNumberChar(int(s.integer(3)))), QString(dayNumberChar(int(s.integer(4)))),
                                              two(int(s.integer(5))), s.text(6), s.text(7), s.text(8)});
        }
    }

    QByteArray out = kept;
    for (std::size_t i = 0; i < persons.size(); ++i) {
        const RunStore::Person& p = persons[i];
        Writer w{RecordBuffer(l.recordSize), cut};
        w.b.put(l.code, p.code);
        // A Kanto or Kansai name written with a blank has a family and a given name; any other name
        // is kept in one piece (no blank is guessed), and a person no row gives an affiliation for
        // is of kind 0.
        const int kind = p.kind >= 1 && p.kind <= 3 ? p.kind : 0;
        const qsizetype blank = p.name.indexOf(QRegularExpression(u"[ 　]"_s));
        if ((kind == 1 || kind == 2) && blank > 0) {
            w.text(l.name, p.name.left(blank));
            w.text(l.givenName, p.name.mid(blank + 1).trimmed());
        } else {
            w.text(l.name, p.name);
        }
        w.b.putNumber(l.kind, kind);
        for (std::size_t n = 0; n < wins[i].size(); ++n) {
            const auto& g = wins[i][n];
            const qint64 base = people::winBase(0, l, int(n) + 1);
            w.b.put(people::WinCourse, g[0], base);
            w.b.put(people::WinYear, g[1], base);
            w.b.put(people::WinKai, g[2], base);
            w.b.put(people::WinNithi, g[3], base);
            w.b.put(people::WinRaceNo, g[4], base);
            w.text(people::WinRaceName, g[5], base);
            w.text(people::WinHorse, g[6], base);
            w.b.put(people::WinGrade, g[7], base);
        }
        for (int k = 1; k <= 18; ++k) {
            putCounts(w.b, people::statsBase(0, l.thisYearCourses, k), stats[i][0].courses[std::size_t(k - 1)]);
            putCounts(w.b, people::statsBase(0, l.lastYearCourses, k), stats[i][1].courses[std::size_t(k - 1)]);
        }
        if (l.thisYearDistances != 0) {
            // Bands: 1 turf to 1600 m, 2 dirt to 1600 m, 3 turf to 2200 m, 4 dirt, 5 turf longer, 6 dirt.
            for (int k = 1; k <= 6; ++k) {
                putCounts(w.b, people::statsBase(0, l.thisYearDistances, k), stats[i][0].bands[std::size_t(k - 1)]);
                putCounts(w.b, people::statsBase(0, l.lastYearDistances, k), stats[i][1].bands[std::size_t(k - 1)]);
            }
        }
        out += w.b.bytes();
    }
    return out;
}

} // namespace ts::csvin

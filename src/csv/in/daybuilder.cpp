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
#include <limits>
#include <map>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ts::csvin {

const std::vector<HistoryRun>& Histories::of(const QString& horseKey)
{
    auto it = m_runs.find(horseKey);
    if (it == m_runs.end()) {
        // A horse without runs (a debut) is not kept: it would hold every drop to the day it came.
        static const std::vector<HistoryRun> none;
        std::vector<HistoryRun> runs = m_store.history(horseKey);
        if (runs.empty())
            return none;
        const int last = runs.back().date;
        it = m_runs.emplace(horseKey, std::move(runs)).first;
        m_earliestLast = m_runs.size() == 1 ? last : std::min(m_earliestLast, last);
    }
    return it->second;
}

void Histories::dropBefore(int date)
{
    if (date <= m_earliestLast)
        return;
    m_earliestLast = std::numeric_limits<int>::max();
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        const int last = it->second.back().date;
        if (last < date) {
            it = m_runs.erase(it);
        } else {
            m_earliestLast = std::min(m_earliestLast, last);
            ++it;
        }
    }
}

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
    // Minutes, seconds and tenths in four characters.
    void time(const Field& f, int tenths, qint64 base = 0)
    {
        if (tenths < 0 || tenths >= 6000)
            return;
        b.put(f, QString::number(tenths / 600) + two(tenths % 600 / 10) + QString::number(tenths % 10), base);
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

void putPastRun(Writer& w, qint64 base, const HistoryRun& h)
{
    using namespace ts::horse;
    w.number(RunCourse, h.course, base);
    w.b.put(RunYear, two(h.year), base);
    w.b.put(RunKai, QString(dayNumberChar(h.kai)), base);
    w.b.put(RunNithi, QString(dayNumberChar(h.nithi)), base);
    w.number(RunUmaBan, h.uma, base);
    w.number(RunMonth, h.date / 100 % 100, base);
    w.number(RunDay, h.date % 100, base);
    w.number(RunClass, h.classCode, base);
    w.number(RunDistance, h.distance, base);
    w.b.put(RunTrack, h.track, base);
    w.b.put(RunRaceName, h.name, base); // three characters by design: not counted as cut
    w.b.put(RunGrade, gradeCode(h.grade, h.classCode, h.name), base);
    w.number(RunWeather, h.weather, base);
    w.number(RunGoing, h.going, base);
    w.number(RunRunners, h.fieldSize, base);
    w.text(RunOtherHorse, h.otherHorse, base);
    w.time(RunWinnerTime, h.winnerTime, base);
    w.number(RunFrame, h.frame, base);
    w.number(RunPlace, h.place, base);
    w.time(RunTime, h.time, base);
    w.number(RunWeight, h.weight, base);
    w.number(RunBodyWeight, h.bodyWeight, base);
    for (int c = 0; c < 4; ++c)
        w.number(RunCorner[std::size_t(c)], std::max(0, h.corners[std::size_t(c)]), base);
    w.number(RunLast3F, h.last3f, base);
    w.text(RunJockey, h.jockey, base);
    w.number(RunPopularity, h.popularity, base);
}

QByteArray horseRecord(const RunnerRecord& r, const std::vector<HistoryRun>& runs, int date, int* cut)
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

    // Runs before the day, the latest first.
    std::vector<const HistoryRun*> before;
    for (const HistoryRun& h : runs)
        if (h.date < date)
            before.push_back(&h);
    std::array<std::array<int, 4>, 24> stats{};
    for (const HistoryRun* h : before) {
        const bool turf = h->track >= u"11" && h->track <= u"22";
        const bool dirt = h->track == u"23" || h->track == u"24";
        if (!turf && !dirt)
            continue;
        const bool right = h->track == u"24" || (h->track >= u"17" && h->track <= u"22");
        count(stats[std::size_t(turf ? (right ? 1 : 2) : (right ? 3 : 4))], h->place);
        count(stats[std::size_t((turf ? 18 : 21) + bandOf(h->distance))], h->place);
    }
    for (int k : {1, 2, 3, 4, 18, 19, 20, 21, 22, 23})
        putCounts(w.b, statsBase(0, k), stats[std::size_t(k)]);
    const int n = int(std::min<std::size_t>(before.size(), 5));
    for (int i = 0; i < n; ++i)
        putPastRun(w, runBase(0, i + 1), *before[before.size() - 1 - std::size_t(i)]);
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

} // namespace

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

std::optional<DayFiles> buildDay(RunStore& store, const QString& dayKey, Histories& histories, const Codes& codes)
{
    const std::vector<StoredRace> races = store.day(dayKey);
    if (races.empty())
        return std::nullopt;
    const RaceRecord& first = races.front().race;
    int date = first.date;
    for (const StoredRace& r : races)
        date = std::min(date, r.race.date);
    histories.dropBefore(date);

    DayFiles d = dayNames(dayKey);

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
            d.horse += horseRecord(*x, histories.of(x->horseKey), it->race.date, &d.cut);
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

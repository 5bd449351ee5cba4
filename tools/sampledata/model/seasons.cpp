#include "model/seasons.h"

#include "analysis/raceview.h"
#include "platform/text.h"
#include "model/demodata.h"
#include "model/rootwriter.h"
#include "model/names.h"
#include "model/racecourses.h"
#include "model/ranking.h"
#include "model/rng.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <numbers>
#include <numeric>

namespace ts::model {

long long poolPayout(double takeout, double winningShare)
{
    if (winningShare <= 0)
        return 100;
    const double yen = 100.0 * (1.0 - takeout) / winningShare;
    return std::max(100LL, static_cast<long long>(yen + 1e-9) / 10 * 10);
}

long long placePayout(double takeout, double stakeOnHorse, double stakeOnAllPlaced, int placed)
{
    if (stakeOnHorse <= 0 || placed < 1)
        return 100;
    const double profit = ((1.0 - takeout) - stakeOnAllPlaced) / placed;
    const double yen = 100.0 * (1.0 + profit / stakeOnHorse);
    return std::max(100LL, static_cast<long long>(yen + 1e-9) / 10 * 10);
}

namespace {

// How far apart the horses of a race finish: every seconds figure of a horse's own (its ability and
// how it grows and drifts, what suits it, its weight and rider, the luck of the run) is this share
// of the model's unit, so that half the races are won by 0.2 s or less, as in real racing.
constexpr double Spread = 0.45;
constexpr double RunNoise = 0.65; // sd of the luck of a run, before the spread
// What the public knows of the run to come beyond the files (the paddock, the workouts, the
// stable's intent): this share of the variance of the run's luck, and how much of its reading the
// files make (the rest is the horse as it truly stands).
constexpr double KnownShare = 0.12;
constexpr double FilesWeight = 0.85;
// The spread of the runs the public allows for around its readings when it works out the chances.
constexpr double PublicDoubt = 0.355;
constexpr double MoneyNoise = 0.05;
// Money on every runner and every pair however hopeless (shares of the pool).
constexpr double WinFloor = 0.003, PlaceFloor = 0.003, PairFloor = 0.0003;
constexpr double PlaceLean = 1.45;
// Seconds between two horses the photograph cannot part: a dead heat.
constexpr double DeadHeatGap = 0.00025;

constexpr double WinTakeout = 0.20, PlaceTakeout = 0.20, QuinellaTakeout = 0.225;
constexpr double SecondPower = 0.81, ThirdPower = 0.65; // the discount of the chances of second and third

enum Surface { Turf, Dirt, Jump };
// Classes: 0 maiden (新馬, 未出走, 未勝利), 1 500万, 2 900万, 3 1500万, 4 open.
enum Tier { Maiden, C500, C900, C1500, Open };
// Who a race is for: the youngest crop (3歳 from June, 4歳 until May) or the older horses.
enum Group { Young, Older };

// ---------------------------------------------------------------------------------------------
// The tracks. Par: seconds per 1000 m of a 500万 race on good going at 55 kg, rising with the
// distance as the horses tire; each racecourse a little faster or slower.

double parPerKm(int course, Surface s, int distance)
{
    // Per mille: turf, dirt of racecourses 01 to 10 (hilly, small or deep tracks are slower).
    static const int courseAdjust[10][2] = {{6, 9},  {9, 10}, {7, 6},  {-3, 3}, {0, 1},
                                            {5, 8},  {6, 7},  {-6, -2}, {2, 0}, {4, 6}};
    const double x = std::log(distance / 1200.0);
    double par = s == Turf ? 57.9 + 5.6 * x : s == Dirt ? 61.2 + 6.6 * x : 66.0 + 4.0 * x;
    if (s != Jump)
        par *= 1.0 + courseAdjust[course - 1][s] / 1000.0;
    return par;
}
// Seconds per 1000 m the going adds: turf slows as it gets wet, dirt is quicker damp.
double goingPerKm(Surface s, int going)
{
    static const double turf[] = {0, 0.45, 1.0, 1.7}, dirt[] = {0, -0.3, -0.45, -0.5}, jump[] = {0, 0.6, 1.3, 2.2};
    return (s == Turf ? turf : s == Dirt ? dirt : jump)[going - 1];
}
// The early pace of a class: the lower classes dawdle and finish slower than their horses could.
const double ClassPace[] = {0.30, 0.12, 0.0, -0.08, -0.15};
constexpr double WeightPerKg = 0.12 * Spread; // seconds per 1000 m a kilogram carried above 55 kg costs

struct Track {
    std::vector<int> turf, dirt;
    int maxField;
};
const Track& trackAt(int course)
{
    static const Track tracks[10] = {
        {{1200, 1500, 1800, 2000, 2600}, {1000, 1700, 2400}, 14},              // 札幌
        {{1200, 1800, 2000, 2600}, {1000, 1700, 2400}, 14},                    // 函館
        {{1200, 1700, 1800, 2000, 2600}, {1000, 1700, 2400}, 16},              // 福島
        {{1200, 1400, 1600, 2000, 2200}, {1200, 1700, 1800}, 16},              // 新潟
        {{1400, 1600, 1800, 2000, 2400, 2500}, {1200, 1400, 1600, 2100}, 18},  // 東京
        {{1200, 1600, 1800, 2000, 2200, 2500}, {1200, 1800, 2400}, 16},        // 中山
        {{1200, 1700, 1800, 2000}, {1000, 1700, 2300}, 16},                    // 中京
        {{1200, 1400, 1600, 1800, 2000, 2200, 2400, 3000}, {1200, 1400, 1800}, 18}, // 京都
        {{1200, 1400, 1600, 2000, 2200, 2500}, {1200, 1400, 1700, 1800}, 18},  // 阪神
        {{1200, 1700, 1800, 2000}, {1000, 1700, 2400}, 16},                    // 小倉
    };
    return tracks[course - 1];
}
const int JumpDistances[] = {3000, 3100, 3200, 3300, 3390};

// The cells of the standard-time file: (cell, distance), dirt then turf.
const std::pair<int, int> DirtCells[] = {{1, 1000}, {2, 1200}, {3, 1400}, {4, 1600}, {5, 1700},
                                         {6, 1800}, {7, 2100}, {8, 2300}, {9, 2400}};
const std::pair<int, int> TurfCells[] = {{10, 1000}, {11, 1200}, {13, 1400}, {15, 1500}, {16, 1600}, {18, 1700},
                                         {19, 1800}, {20, 2000}, {21, 2200}, {22, 2300}, {23, 2400}, {24, 2500},
                                         {25, 2600}, {26, 2800}, {27, 3000}, {28, 3200}, {29, 3600}};

// Standard times as the model runs them: a 500万 race on good going, in hundredths.
StandardTable modelStandardTimes()
{
    StandardTable t{};
    for (int course = 1; course <= 10; ++course) {
        auto cell = [&](Surface s, int distance) {
            const double seconds = (parPerKm(course, s, distance) + ClassPace[C500]) * distance / 1000.0;
            return int(std::lround(seconds * 10)) * 10;
        };
        for (const auto& [c, d] : DirtCells)
            t[course - 1][c - 1] = cell(Dirt, d);
        for (const auto& [c, d] : TurfCells)
            t[course - 1][c - 1] = cell(Turf, d);
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// The calendar: twelve blocks of four weekends a year, three meetings of eight days in each.

// January to March, April to June, July to September (the north in summer), October to December.
const int Blocks[12][3] = {{6, 8, 7}, {5, 8, 10}, {6, 9, 7},  {6, 9, 3}, {5, 8, 4}, {5, 9, 2},
                           {3, 7, 2}, {4, 10, 1}, {6, 9, 1}, {5, 8, 4}, {5, 8, 3}, {6, 9, 7}};

struct RaceDate {
    QDate date;
    int course, kai, nithi;
};

std::vector<RaceDate> calendarOf(int year)
{
    QDate sat(year, 1, 5);
    while (sat.dayOfWeek() != Qt::Saturday)
        sat = sat.addDays(1);
    std::array<int, 11> kai{};
    std::vector<RaceDate> out;
    for (int b = 0; b < 12; ++b) {
        int meeting[3];
        for (int m = 0; m < 3; ++m)
            meeting[m] = ++kai[size_t(Blocks[b][m])];
        for (int w = 0; w < 4; ++w) {
            for (int d = 0; d < 2; ++d)
                for (int m = 0; m < 3; ++m)
                    out.push_back({sat.addDays(d), Blocks[b][m], meeting[m], 2 * w + d + 1});
            sat = sat.addDays(7);
        }
        if (b == 2 || b == 5 || b == 8)
            sat = sat.addDays(7); // a weekend without racing between the seasons of the year
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Horses and people.

struct RunRec {
    int course, year, kai, nithi, uma, month, day, tier, classCode, distance, track, runners;
    int weather, going, other, winnerTenths, frame, place, tenths, weight, body, last3f, jockey, popularity;
    std::array<int, 4> corners;
    int raceName; // index into the race names, -1 none
    char grade;
    int dayNo;
    double figure; // what the run showed: par less the time, seconds per 1000 m (the public reads it)
};

struct Horse {
    int name = 0; // index into the names in use
    QString owner, sire, dam, damSire, damDam, coat;
    int sex = 1;             // 1 colt, 2 filly, 3 gelding
    int birthYear = 1993;    // four digits
    int birthMonth = 4, birthDay = 1;
    double ability = 0;      // seconds per 1000 m faster than par
    double surfaceGap = 0;   // + prefers turf, - dirt: seconds per 1000 m lost on the other
    double mudder = 0;       // how much of the going it shrugs off (0 none, 1 all)
    int bestDistance = 1600;
    double style = 0.5;      // 0 leads, 1 comes from behind
    int body = 470;
    int tier = Maiden;
    bool jumper = false, retired = false;
    int available = 0;       // day number from which it may race
    int lastRun = -1000;     // day number
    int starts = 0, trainer = 0, jockey = 0;
    std::array<Counts, 23> stats{};
    std::vector<RunRec> runs; // the last five, most recent last
};

struct Rider {
    double skill;
    bool east;
    QString reading;
};

// A person's wins and places by racecourse and surface, and by distance band (jockeys).
struct Tally {
    std::array<Counts, 18> courses{};
    std::array<Counts, 6> distances{};
};

int dayNumber(const QDate& d) { return int(d.toJulianDay()); }
// Seconds per 1000 m a week adds at an age: young horses grow, the old fade.
double weeklyGrowth(int age) { return Spread * (age <= 3 ? 0.03 : age == 4 ? 0.012 : age == 5 ? 0.002 : age == 6 ? -0.006 : -0.014); }
// The model counts ages from 1 at birth in every year, as the 1990s did: a category code means the
// same crop in every era, and the program words it for the race's date (the youngest crop, 3歳 here,
// is 2歳 from 2001 on).
int ageIn(int birthYear, int year) { return year - birthYear + 1; }

// Statistics entry (0-based) of a racecourse and surface in the jockey and trainer files.
int courseEntry(int course, bool turf) { return course <= 2 ? course - 1 : 2 * (course - 3) + 2 + (turf ? 0 : 1); }
int distanceEntry(bool turf, int distance) { return (distance <= 1600 ? 0 : distance <= 2200 ? 2 : 4) + (turf ? 0 : 1); }
void tally(Counts& c, int place) { c[size_t(std::min(place, 4) - 1)]++; }

struct Program {
    Group group = Older;
    int tier = C500;
    bool debut = false, unraced = false;
    Surface surface = Turf;
    int distance = 1600;
    int category = 13;
    QString weightRule = QStringLiteral("4");
    int raceName = -1;
    char grade = 'F';
    int edition = 0;
};

struct Start {
    int horse, jockey, weight, body;
    double perKm;  // seconds per 1000 m run
    double market; // what the public makes of its form
};

// Archives are made by `lha a`, which takes most of the time of writing them: a few run at once.
// Jobs wait in a short queue, so no more than a few days' bytes are held.
class Packer {
public:
    struct Job {
        QString path;
        std::vector<Member> members;
        QDateTime stamp;
    };

    Packer()
    {
        const int workers = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
        for (int w = 0; w < workers; ++w)
            m_workers.emplace_back([this] { work(); });
    }
    ~Packer() { finish(); }

    void add(Job job)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_jobs.size() < 8; });
        m_jobs.push_back(std::move(job));
        m_changed.notify_all();
    }
    // Waits for every archive; false with *error set when one failed. The archives' sizes in *bytes.
    bool finish(QString* error = nullptr, long long* bytes = nullptr)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_workers)
            t.join();
        m_workers.clear();
        if (error && !m_error.isEmpty())
            *error = m_error;
        if (bytes)
            *bytes = m_bytes;
        return m_error.isEmpty();
    }

private:
    void work()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_closed || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            m_changed.notify_all();
            QString error;
            const bool ok = makeLhaArchive(job.path, job.members, job.stamp, &error);
            const long long size = QFileInfo(job.path).size();
            const std::lock_guard lock(m_mutex);
            if (!ok && m_error.isEmpty())
                m_error = error;
            m_bytes += size;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_closed = false;
    QString m_error;
    long long m_bytes = 0;
    std::vector<std::thread> m_workers;
};

class World {
public:
    World(const SeasonsOptions& o, QString root) : m_options(o), m_root(std::move(root)), m_rng(o.seed) {}
    bool run(SeasonsSummary& summary, QString* error);

private:
    void makePeople();
    void makeNamesAndStock();
    QString ownerName();
    int takeName();
    Horse newHorse(int birthYear, int available);
    void addCrop(int birthYear, int firstDay, int count);
    void startPopulation(int year);
    void weekly(const QDate& date);
    Program drawProgram(int course, const QDate& date, int raceNo, bool jumpDay, const std::array<int, 12>& ready);
    std::array<int, 12> readyCounts(const QDate& date) const;
    bool eligible(const Horse& h, const Program& p, int year) const;
    std::vector<int> enter(const Program& p, int course, const QDate& date, int field);
    int carriedWeight(const Program& p, const Horse& h, int year, double handicapMark) const;
    double publicForm(const Horse& h, int today);
    void runDay(const RaceDate& rd, bool write, SeasonsSummary& summary, QString* error, bool* ok);
    std::vector<Person> people(bool jockeys) const;
    void newYear();

    SeasonsOptions m_options;
    QString m_root;
    Rng m_rng;
    std::vector<QString> m_names;    // horse names, by index; reused once a horse is retired
    std::deque<int> m_freeNames; // a retired horse's name is taken again last
    QSet<QString> m_nameSet;
    std::vector<QString> m_owners, m_sires, m_dams;
    std::vector<Horse> m_horses;
    std::vector<int> m_active; // horses not retired
    std::vector<Person> m_jockeys, m_trainers;
    std::vector<Rider> m_riders;
    std::vector<bool> m_trainerEast;
    std::vector<Tally> m_jockeyThis, m_jockeyLast, m_trainerThis, m_trainerLast;
    std::vector<QString> m_raceNames;
    int m_specials = 0, m_stakesStart = 0, m_graded = 0, m_gradedStart = 0;
    int m_year = 0;
    std::unique_ptr<Packer> m_packer; // with archives
};

// The chance that runner i wins if every run falls around the public's reading of it with the
// spread `sd` (seconds per 1000 m): the integral over i's run of the chance that each other
// runner is slower.
double winChance(const std::vector<Start>& starts, size_t i, double sd)
{
    constexpr int Steps = 48;
    constexpr double From = -6.0, Step = 12.0 / Steps;
    double chance = 0;
    for (int s = 0; s <= Steps; ++s) {
        const double z = From + s * Step;
        double p = std::exp(-0.5 * z * z) * Step / std::sqrt(2 * std::numbers::pi);
        for (size_t j = 0; j < starts.size() && p > 1e-300; ++j)
            if (j != i)
                p *= 0.5 * std::erfc(-((starts[i].market - starts[j].market) / sd + z) / std::sqrt(2.0));
        chance += p;
    }
    return chance;
}

// ---------------------------------------------------------------------------------------------

void World::makePeople()
{
    for (int i = 0; i < 200; ++i) {
        Person p;
        p.code = digitsOf(1001 + i, 4);
        const names::Reading& f = m_rng.pick(names::families());
        const names::Reading& g = m_rng.pick(names::givens());
        p.family = u8(f.kanji);
        p.given = u8(g.kanji);
        p.kind = i % 2 == 0 ? QStringLiteral("1") : QStringLiteral("2");
        m_trainerEast.push_back(p.kind == u"1");
        m_trainers.push_back(p);
    }
    for (int i = 0; i < 150; ++i) {
        Person p;
        p.code = digitsOf(i + 1, 4);
        const names::Reading& f = m_rng.pick(names::families());
        const names::Reading& g = m_rng.pick(names::givens());
        p.family = u8(f.kanji);
        p.given = u8(g.kanji);
        p.kind = i % 2 == 0 ? QStringLiteral("1") : QStringLiteral("2");
        if (m_rng.chance(0.8))
            p.stable = m_trainers[size_t(m_rng.between(0, 99) * 2 + (i % 2))].code; // a stable of the region
        Rider r;
        r.skill = std::min(1.0, m_rng.unit() * m_rng.unit() * 1.3);
        r.east = p.kind == u"1";
        r.reading = u8(f.kana) + u' ' + u8(g.kana);
        m_riders.push_back(r);
        m_jockeys.push_back(p);
    }
    m_jockeyThis.assign(m_jockeys.size(), {});
    m_jockeyLast = m_jockeyThis;
    m_trainerThis.assign(m_trainers.size(), {});
    m_trainerLast = m_trainerThis;
}

QString World::ownerName()
{
    if (m_rng.chance(0.55))
        return u8(m_rng.pick(names::families()).kanji) + u8(m_rng.pick(names::givens()).kanji);
    for (;;) {
        const QString n = m_rng.pick(names::horseWordsA()) + m_rng.pick(names::ownerTrades());
        if (n.size() <= 9)
            return n;
    }
}

void World::makeNamesAndStock()
{
    const auto& a = names::horseWordsA();
    const auto& b = names::horseWordsB();
    // Every name of two words that fits the nine characters of the field, in a drawn order.
    std::vector<QString> all;
    for (const auto* first : {&a, &b})
        for (const auto* second : {&b, &a})
            for (const QString& x : *first)
                for (const QString& y : *second)
                    if (x != y && x.size() + y.size() <= 9 && !m_nameSet.contains(x + y)) {
                        m_nameSet.insert(x + y);
                        all.push_back(x + y);
                    }
    for (size_t i = all.size(); i > 1; --i)
        std::swap(all[i - 1], all[size_t(m_rng.between(0, int(i) - 1))]);
    for (int i = 0; i < 700; ++i)
        m_dams.push_back(all.back()), all.pop_back();
    m_names = std::move(all);
    for (int i = int(m_names.size()) - 1; i >= 0; --i)
        m_freeNames.push_back(i);
    for (int i = 0; i < 150; ++i)
        m_owners.push_back(ownerName());
    for (const QString& x : names::sireWordsA())
        for (const QString& y : names::sireWordsB())
            if (x.size() + y.size() <= 9 && m_rng.chance(0.35))
                m_sires.push_back(x + y);
    for (const auto* list : {&names::specialRaces(), &names::stakesRaces(), &names::gradedRaces()})
        for (const QString& n : *list)
            m_raceNames.push_back(n);
    m_stakesStart = int(names::specialRaces().size());
    m_gradedStart = m_stakesStart + int(names::stakesRaces().size());
}

int World::takeName()
{
    if (m_freeNames.empty())
        qFatal("the simulated world ran out of horse names");
    const int n = m_freeNames.back();
    m_freeNames.pop_back();
    return n;
}

Horse World::newHorse(int birthYear, int available)
{
    Horse h;
    h.name = takeName();
    h.owner = m_rng.pick(m_owners);
    const int dam = m_rng.between(0, int(m_dams.size()) - 1);
    h.dam = m_dams[size_t(dam)];
    h.damSire = m_sires[size_t(dam * 31 + 7) % m_sires.size()]; // a dam has always the same parents
    h.damDam = m_dams[size_t(dam * 37 + 11) % m_dams.size()];
    static const char* const coats[] = {"03", "01", "04", "05", "07", "02", "06"};
    h.coat = u8(coats[m_rng.weighted({35, 20, 18, 8, 8, 6, 5})]);
    h.sex = m_rng.chance(0.47) ? 2 : 1;
    h.birthYear = birthYear;
    h.birthMonth = m_rng.between(2, 5);
    h.birthDay = m_rng.between(1, 28);
    // A sire passes on some of its class: ability is part family, part the horse's own.
    const int sireIndex = m_rng.between(0, int(m_sires.size()) - 1);
    h.sire = m_sires[size_t(sireIndex)];
    const double sire = (sireIndex * 7919 % 1000) / 1000.0 - 0.5;
    h.ability = Spread * (-0.6 + 0.5 * sire + 0.75 * m_rng.normal());
    h.surfaceGap = Spread * 0.9 * m_rng.normal();
    h.mudder = m_rng.unit();
    h.bestDistance = std::clamp(int(1700 + 350 * m_rng.normal()) / 100 * 100, 1000, 3000);
    h.style = m_rng.unit();
    h.body = std::clamp(int(465 + 22 * m_rng.normal()) - (h.sex == 2 ? 14 : 0), 400, 540);
    h.trainer = m_rng.between(0, int(m_trainers.size()) - 1);
    const bool east = m_trainerEast[size_t(h.trainer)];
    for (;;) {
        h.jockey = m_rng.between(0, int(m_riders.size()) - 1);
        if (m_riders[size_t(h.jockey)].east == east && m_rng.unit() < 0.25 + m_riders[size_t(h.jockey)].skill)
            break;
    }
    h.available = available;
    return h;
}

void World::addCrop(int birthYear, int firstDay, int count)
{
    // The crop comes to the races over ten months from June of its 3歳 year.
    for (int i = 0; i < count; ++i) {
        m_horses.push_back(newHorse(birthYear, firstDay + m_rng.between(0, 300)));
        m_active.push_back(int(m_horses.size()) - 1);
    }
}

void World::startPopulation(int year)
{
    // Older horses already sorted into their classes by their wins, and the crops to come.
    const QDate start(year, 1, 1);
    static const int counts[] = {2600, 1500, 900, 450, 200};
    static const double grown[] = {0.9, 1.5, 1.6, 1.5, 1.35}; // what the years at the races added
    for (int age = 4; age <= 8; ++age) {
        for (int i = 0; i < counts[age - 4]; ++i) {
            Horse h = newHorse(year - age + 1, dayNumber(start));
            const double z = (h.ability / Spread + 0.6) / 0.75 + 0.5 * m_rng.normal();
            h.ability += Spread * grown[age - 4];
            if (age == 4)
                h.tier = z < 0 ? Maiden : z < 0.8 ? C500 : z < 1.5 ? C900 : Open;
            else
                h.tier = z < -0.2 ? C500 : z < 0.6 ? C900 : z < 1.2 ? C1500 : Open;
            h.starts = m_rng.between(3, 10) + 2 * (age - 4);
            h.lastRun = dayNumber(start) - m_rng.between(7, 60);
            if (age >= 5 && m_rng.chance(0.06)) {
                h.jumper = true;
                h.tier = m_rng.chance(0.5) ? Maiden : Open;
            }
            m_horses.push_back(h);
            m_active.push_back(int(m_horses.size()) - 1);
        }
    }
    addCrop(year - 2, dayNumber(QDate(year, 6, 1)), 3000); // 3歳 this June
}

void World::newYear()
{
    // Counts run by calendar year: last year's become the previous ones.
    m_jockeyLast = m_jockeyThis;
    m_trainerLast = m_trainerThis;
    m_jockeyThis.assign(m_jockeys.size(), {});
    m_trainerThis.assign(m_trainers.size(), {});
    addCrop(m_year - 2, dayNumber(QDate(m_year, 6, 1)), 3000); // 3歳 this June
}

void World::weekly(const QDate& date)
{
    const int today = dayNumber(date);
    const int year = date.year();
    const bool regrade = date.month() == 6 && date.day() <= 7;
    const bool maidenEnd = date.month() == 10 && date.day() <= 7;
    for (const int i : m_active) {
        Horse& h = m_horses[size_t(i)];
        if (h.available > today)
            continue;
        const int age = ageIn(h.birthYear, year);
        h.ability += weeklyGrowth(age);
        double retire = age >= 9 ? 0.2 : age == 8 ? 0.03 : age == 7 ? 0.012 : age == 6 ? 0.006 : 0.002;
        if (h.tier == Maiden && age >= 5 && !h.jumper)
            retire = 0.1;
        if (maidenEnd && h.tier == Maiden && age >= 4 && !h.jumper && m_rng.chance(0.8))
            retire = 1;
        if (m_rng.chance(retire)) {
            h.retired = true;
            continue;
        }
        if (!h.jumper && age >= 5 && h.tier <= C900 && h.starts >= 8 && m_rng.chance(0.002)) {
            h.jumper = true;
            h.tier = Maiden;
        }
        // The summer regrading: older horses of the middle classes go down one class.
        if (regrade && age >= 5 && h.tier >= C900 && h.tier <= C1500 && !h.jumper && m_rng.chance(0.5))
            --h.tier;
    }
    std::vector<int> still;
    for (const int i : m_active) {
        if (!m_horses[size_t(i)].retired) {
            still.push_back(i);
        } else {
            m_freeNames.push_front(m_horses[size_t(i)].name);
            m_horses[size_t(i)].runs = {};
        }
    }
    m_active = std::move(still);
}

// Horses rested and ready, by group and class (group * 6 + class, jumpers at 5 and 11).
std::array<int, 12> World::readyCounts(const QDate& date) const
{
    std::array<int, 12> out{};
    const int today = dayNumber(date);
    const int year = date.year();
    const bool spring = date.month() <= 5;
    for (const int i : m_active) {
        const Horse& h = m_horses[size_t(i)];
        if (h.available > today || today - h.lastRun < 14)
            continue;
        const int age = ageIn(h.birthYear, year);
        const bool young = age == 3 || (spring && age == 4);
        out[size_t((young ? 0 : 6) + (h.jumper ? 5 : h.tier))]++;
    }
    return out;
}

Program World::drawProgram(int course, const QDate& date, int raceNo, bool jumpDay, const std::array<int, 12>& ready)
{
    Program p;
    const bool spring = date.month() <= 5;
    auto ready1 = [&](Group g, int tier) { return double(ready[size_t((g == Young ? 0 : 6) + tier)]); };
    // One of the (group, class) pairs, as many races as there are horses ready for them.
    auto choose = [&](std::initializer_list<std::pair<Group, int>> options) {
        std::vector<double> w;
        for (const auto& o : options)
            w.push_back(ready1(o.first, o.second) + 1);
        const double total = std::accumulate(w.begin(), w.end(), 0.0);
        double x = m_rng.unit() * total;
        for (size_t k = 0; k < w.size(); ++k) {
            if (x < w[k]) {
                p.group = options.begin()[k].first;
                p.tier = options.begin()[k].second;
                return;
            }
            x -= w[k];
        }
        p.group = options.begin()[w.size() - 1].first;
        p.tier = options.begin()[w.size() - 1].second;
    };
    const bool juvenile = !spring; // the young group is 3歳 (category 11): no 900万 or 1500万 for it
    switch (raceNo) {
    case 1:
    case 2:
        p.group = Young;
        p.tier = Maiden;
        p.surface = raceNo == 1 || m_rng.chance(0.4) ? Dirt : Turf;
        if (juvenile && date.month() <= 7) // the new crop has only debuts yet: the older maidens run
            p.group = Older;
        break;
    case 3:
        p.group = Young;
        p.tier = Maiden;
        p.debut = juvenile || date.month() <= 2;
        p.unraced = !p.debut && date.month() <= 4 && m_rng.chance(0.3);
        p.surface = m_rng.chance(0.55) ? Turf : Dirt;
        break;
    case 4:
        if (jumpDay) {
            p.surface = Jump;
            p.group = Older;
            p.tier = ready1(Older, 5) > 40 && m_rng.chance(0.35) ? Open : Maiden;
        } else {
            choose({{Young, Maiden}, {Young, C500}, {Older, C500}});
            p.surface = Dirt;
        }
        break;
    case 5:
        if (juvenile && m_rng.chance(0.6)) {
            p.group = Young;
            p.tier = Maiden;
            p.debut = true;
        } else {
            choose({{Older, C500}, {Young, C500}, {Young, Maiden}});
        }
        p.surface = Turf;
        break;
    case 6: choose({{Older, C500}, {Young, Maiden}}); p.surface = Dirt; break;
    case 7:
        if (juvenile)
            choose({{Young, C500}, {Older, C500}, {Older, C900}});
        else
            choose({{Young, C500}, {Young, C900}, {Older, C500}});
        p.surface = Turf;
        break;
    case 8: choose({{Older, C500}, {Older, C900}}); p.surface = m_rng.chance(0.6) ? Dirt : Turf; break;
    case 9:
        choose({{Older, C900}, {Older, C1500}});
        p.surface = Turf;
        p.raceName = m_specials++ % m_stakesStart;
        p.grade = 'E';
        break;
    case 10:
        choose({{Older, C1500}, {Older, C900}});
        p.surface = m_rng.chance(0.6) ? Turf : Dirt;
        p.raceName = m_specials++ % m_stakesStart;
        p.grade = 'E';
        break;
    case 11: {
        p.group = m_rng.chance(0.3) ? Young : Older;
        p.tier = Open;
        p.surface = m_rng.chance(0.8) ? Turf : Dirt;
        const bool sunday = date.dayOfWeek() == Qt::Sunday;
        const int g = sunday && course >= 5 && course != 7 ? m_rng.weighted({5, 3, 2, 1}) : 0;
        if (g == 0) {
            p.raceName = m_stakesStart + m_rng.between(0, m_gradedStart - m_stakesStart - 1);
            p.grade = 'D';
        } else {
            p.raceName = m_gradedStart + m_graded++ % int(m_raceNames.size() - size_t(m_gradedStart));
            p.grade = "DCBA"[g];
        }
        p.edition = g == 0 ? m_rng.between(1, 20) : m_rng.between(10, 50);
        break;
    }
    default: choose({{Older, C500}, {Older, C900}}); p.surface = Dirt; break;
    }
    if (juvenile && p.group == Young && p.tier > C500 && p.tier != Open)
        p.tier = C500;

    if (p.surface == Jump) {
        p.distance = m_rng.pick(JumpDistances);
        p.category = p.tier == Maiden ? 18 : 19;
    } else {
        const Track& t = trackAt(course);
        const int longest = p.debut ? 1800 : p.group == Young && juvenile ? 2000 : 9999;
        std::vector<int> choice;
        for (const int m : p.surface == Turf ? t.turf : t.dirt)
            if (m <= longest)
                choice.push_back(m);
        p.distance = m_rng.pick(choice);
        p.category = p.group == Young ? (juvenile ? 11 : 12) : (spring ? 14 : 13);
    }
    if (p.category == 11 || p.category == 12)
        p.weightRule = QStringLiteral("3");
    else if (p.tier == Open)
        p.weightRule = p.grade == 'A' ? QStringLiteral("4") : m_rng.chance(0.4) ? QStringLiteral("1") : QStringLiteral("2");
    else if (p.raceName >= 0)
        p.weightRule = m_rng.chance(0.45) ? QStringLiteral("1") : QStringLiteral("2");
    return p;
}

bool World::eligible(const Horse& h, const Program& p, int year) const
{
    if (h.jumper != (p.surface == Jump))
        return false;
    const int age = ageIn(h.birthYear, year);
    switch (p.category) {
    case 11: if (age != 3) return false; break;
    case 12: if (age != 4) return false; break;
    case 13: if (age < 4) return false; break;
    case 14: if (age < 5) return false; break;
    default: break;
    }
    if (p.debut || p.unraced)
        return h.starts == 0;
    if (h.starts == 0 && age <= 4 && p.surface != Jump)
        return false; // a young horse makes its debut in a debut race
    return h.tier == p.tier;
}

std::vector<int> World::enter(const Program& p, int course, const QDate& date, int field)
{
    const int today = dayNumber(date);
    const int year = date.year();
    std::vector<std::pair<double, int>> candidates;
    for (const int rest : {21, 14, 7}) {
        candidates.clear();
        for (const int i : m_active) {
            const Horse& h = m_horses[size_t(i)];
            if (h.available > today || today - h.lastRun < rest || !eligible(h, p, year))
                continue;
            // Trainers enter where the horse should run well: its surface, its distance, its region.
            double score = m_rng.unit() + std::min(70, today - h.lastRun) / 45.0;
            if (p.surface != Jump) {
                const double gap = p.surface == Turf ? -h.surfaceGap : h.surfaceGap;
                score -= std::max(0.0, gap) / Spread * 0.8;
                score -= std::abs(h.bestDistance - p.distance) / 1000.0;
            }
            const bool local = localCourse(course);
            if (!local && eastern(course) != m_trainerEast[size_t(h.trainer)])
                score -= 0.7;
            candidates.push_back({-score, i});
        }
        if (int(candidates.size()) >= field)
            break;
    }
    return bestScored(std::move(candidates), field);
}

// Carried weight in tenths of a kilogram. A handicap weighs the public's view of the horse.
int World::carriedWeight(const Program& p, const Horse& h, int year, double handicapMark) const
{
    const bool filly = h.sex == 2;
    const int age = ageIn(h.birthYear, year);
    if (p.surface == Jump)
        return filly ? 580 : 600;
    if (p.weightRule == u"1")
        return std::clamp(int(std::lround((55 + 2.5 / Spread * handicapMark) * 2)) * 5, 480, 600) - (filly ? 20 : 0);
    int kg = p.category == 11 ? 54 : p.category == 12 ? 56 : age == 4 ? 56 : 57;
    if (p.weightRule == u"2")
        kg += std::min(3, h.starts / 12); // more for the experienced winners
    return kg * 10 - (filly ? 20 : 0);
}

// What the files tell the public of a horse: the figures of its recent runs, weighed nearly alike
// (form drifts slowly, a single run tells little); for an unraced horse its family, a rough guess.
double World::publicForm(const Horse& h, int today)
{
    if (h.runs.empty())
        return Spread * (-0.6 + 0.5 * (h.ability / Spread + 0.6));
    static const double weights[] = {0.28, 0.24, 0.19, 0.16, 0.13};
    double sum = 0, w = 0;
    const double growth = weeklyGrowth(ageIn(h.birthYear, m_year)); // the public allows for it
    for (size_t k = 0; k < h.runs.size(); ++k) {
        const double wk = weights[k];
        const RunRec& run = h.runs[h.runs.size() - 1 - k];
        sum += wk * (run.figure + growth * (today - run.dayNo) / 7.0);
        w += wk;
    }
    const double doubt = h.runs.size() >= 3 ? 0 : 0.1; // little to go on: the public is a touch wary
    return sum / w - Spread * doubt;
}

std::vector<Person> World::people(bool jockeys) const
{
    std::vector<Person> out = jockeys ? m_jockeys : m_trainers;
    const auto& now = jockeys ? m_jockeyThis : m_trainerThis;
    const auto& before = jockeys ? m_jockeyLast : m_trainerLast;
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].thisYear = now[i].courses;
        out[i].lastYear = before[i].courses;
        if (jockeys) {
            out[i].thisYearDistances = now[i].distances;
            out[i].lastYearDistances = before[i].distances;
        }
    }
    return out;
}

void World::runDay(const RaceDate& rd, bool write, SeasonsSummary& summary, QString* error, bool* ok)
{
    const QDate& date = rd.date;
    const int today = dayNumber(date);
    const int year = date.year();
    RaceDay day;
    day.course = digitsOf(rd.course, 2);
    day.year = digitsOf(year % 100, 2);
    day.kai = QString::number(rd.kai);
    day.nithi = QString::number(rd.nithi);
    std::vector<RaceResult> results;

    const int weather = m_rng.weighted({55, 28, 12, 5}) + 1;
    const int turfGoing = weather <= 2 ? m_rng.weighted({90, 9, 1, 0}) + 1 : m_rng.weighted({20, 40, 28, 12}) + 1;
    const int dirtGoing = weather <= 2 ? m_rng.weighted({84, 13, 3, 0}) + 1 : m_rng.weighted({8, 32, 37, 23}) + 1;
    const bool left = leftHanded(rd.course);
    // Steeplechases on Saturdays at the racecourses with a jumping course.
    const bool jumpDay = date.dayOfWeek() == Qt::Saturday && rd.course >= 3 && rd.course != 4 && rd.course != 7;
    const std::array<int, 12> ready = readyCounts(date);

    for (int raceNo = 1; raceNo <= 12; ++raceNo) {
        Program p = drawProgram(rd.course, date, raceNo, jumpDay, ready);
        const int maxField = trackAt(rd.course).maxField;
        const int target = std::min(maxField, 5 + m_rng.weighted({1, 1, 2, 2, 3, 4, 5, 7, 9, 11, 12, 12, 10, 8}));
        std::vector<int> field = enter(p, rd.course, date, target);
        if (field.size() < 5 && p.surface != Jump) {
            // Too few ready: the class with the most horses ready takes the race.
            p.debut = p.unraced = false;
            int best = 1;
            for (int t = 1; t <= Open; ++t)
                if (ready[size_t(6 + t)] > ready[size_t(6 + best)])
                    best = t;
            p.group = Older;
            p.tier = best;
            p.category = date.month() <= 5 ? 14 : 13;
            p.weightRule = QStringLiteral("4");
            field = enter(p, rd.course, date, target);
        }
        if (field.size() < 5) {
            p = Program{};
            p.surface = Dirt;
            p.category = 13;
            p.tier = C500;
            p.distance = trackAt(rd.course).dirt.front();
            field = enter(p, rd.course, date, target);
        }
        for (size_t i = field.size(); i > 1; --i) // the draw for the horse numbers
            std::swap(field[i - 1], field[size_t(m_rng.between(0, int(i) - 1))]);
        const int n = int(field.size());
        if (n < 2) {
            if (error)
                *error = QStringLiteral("the simulated world has too few horses for a race");
            *ok = false;
            return;
        }
        const int going = p.surface == Dirt ? dirtGoing : turfGoing;
        const double par = parPerKm(rd.course, p.surface, p.distance) + ClassPace[p.tier] + goingPerKm(p.surface, going)
                         + Spread * 0.25 * m_rng.normal(); // today's pace
        const double wet = (going - 1) / 3.0;

        // Saddling: form, weights, riders, and the run itself.
        std::vector<Start> starts(static_cast<size_t>(n));
        QSet<int> riding;
        double meanForm = 0;
        for (int k = 0; k < n; ++k) {
            starts[size_t(k)].horse = field[size_t(k)];
            starts[size_t(k)].market = publicForm(m_horses[size_t(field[size_t(k)])], today);
            meanForm += starts[size_t(k)].market / n;
        }
        for (int k = 0; k < n; ++k) {
            Start& s = starts[size_t(k)];
            Horse& h = m_horses[size_t(s.horse)];
            s.weight = carriedWeight(p, h, year, s.market - meanForm);
            s.body = std::clamp(h.body + int(std::lround(4 * m_rng.normal())), 390, 550);
            int j = h.jockey;
            if (riding.contains(j) || m_rng.chance(0.25)) {
                do
                    j = m_rng.between(0, int(m_riders.size()) - 1);
                while (riding.contains(j) || (m_riders[size_t(j)].east != m_trainerEast[size_t(h.trainer)] && m_rng.chance(0.7)));
            }
            riding.insert(j);
            s.jockey = j;
            double lost = WeightPerKg * (s.weight / 10.0 - 55.0) - Spread * 0.25 * m_riders[size_t(j)].skill;
            if (p.surface != Jump) {
                const double gap = p.surface == Turf ? -h.surfaceGap : h.surfaceGap;
                const double off = (p.distance - h.bestDistance) / 1000.0;
                const double unsuited = std::max(0.0, gap) + Spread * 1.1 * off * off;
                lost += unsuited;
                s.market -= 0.7 * unsuited; // the public knows most of what suits the horse
                // A mudder minds soft turf less and likes wet dirt more.
                lost -= Spread * (p.surface == Turf ? 0.5 * h.mudder * goingPerKm(Turf, going) : 0.3 * wet * (h.mudder - 0.5));
            }
            const double known = Spread * RunNoise * std::sqrt(KnownShare) * m_rng.normal();
            const double unknown = Spread * RunNoise * std::sqrt(1 - KnownShare) * m_rng.normal();
            s.perKm = par - h.ability + lost + known + unknown;
            // The public weighs the weights, a little, and knows its jockeys.
            s.market += -WeightPerKg * 0.5 * (s.weight / 10.0 - 55.0) + Spread * 0.2 * m_riders[size_t(j)].skill;
            // Beyond the files the public sees the horse as it stands today and some of how its run
            // will go: its reading is mostly a signal of the run to come, not noise beside it.
            s.market = FilesWeight * s.market + (1 - FilesWeight) * (h.ability - lost) - known;
        }

        // Places follow the times.
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::vector<int> tenths(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            tenths[size_t(k)] = int(std::lround(starts[size_t(k)].perKm * p.distance / 100.0));
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return starts[size_t(a)].perKm != starts[size_t(b)].perKm ? starts[size_t(a)].perKm < starts[size_t(b)].perKm : a < b;
        });
        std::vector<int> place(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            place[size_t(order[size_t(k)])] = k + 1;
            if (k > 0) // a time is never faster than that of the horse ahead
                tenths[size_t(order[size_t(k)])] = std::max(tenths[size_t(order[size_t(k)])], tenths[size_t(order[size_t(k - 1)])]);
        }
        // Two horses the photograph cannot part share the place: a dead heat for first or second
        // (none further back, where the results file has no room for a fourth place payout).
        int deadHeat = 0;
        for (int k = 0; k < 2 && k + 1 < n && !deadHeat; ++k) {
            const int a = order[size_t(k)], b = order[size_t(k + 1)];
            if ((starts[size_t(b)].perKm - starts[size_t(a)].perKm) * p.distance / 1000.0 < DeadHeatGap) {
                deadHeat = k + 1;
                place[size_t(b)] = place[size_t(a)];
                tenths[size_t(b)] = tenths[size_t(a)];
            }
        }

        // The pools: the public backs the chances its readings give. Win shares from them; place
        // and quinella shares from the same chances, run through the order of finish they imply.
        std::vector<double> chance(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            chance[size_t(k)] = winChance(starts, size_t(k), PublicDoubt) * std::exp(MoneyNoise * m_rng.normal());
        const double total = std::accumulate(chance.begin(), chance.end(), 0.0);
        for (double& c : chance)
            c /= total;
        // Every runner draws some money, however hopeless: the win pool's shares.
        std::vector<double> winShare(chance);
        for (double& c : winShare)
            c = (c + WinFloor) / (1 + n * WinFloor);
        std::vector<int> byPopularity(static_cast<size_t>(n));
        std::iota(byPopularity.begin(), byPopularity.end(), 0);
        std::sort(byPopularity.begin(), byPopularity.end(), [&](int a, int b) {
            return winShare[size_t(a)] != winShare[size_t(b)] ? winShare[size_t(a)] > winShare[size_t(b)] : a < b;
        });
        std::vector<int> popularity(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            popularity[size_t(byPopularity[size_t(k)])] = k + 1;
        const int placesPaid = n >= 8 ? 3 : 2;
        // The chance of finishing second or third among the rest is flatter than the win chances:
        // they are discounted by a power (the way racing analysts correct the plain product).
        std::vector<double> secondChance(static_cast<size_t>(n)), thirdChance(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            secondChance[size_t(k)] = std::pow(chance[size_t(k)], SecondPower);
            thirdChance[size_t(k)] = std::pow(chance[size_t(k)], ThirdPower);
        }
        const double allSecond = std::accumulate(secondChance.begin(), secondChance.end(), 0.0);
        const double allThird = std::accumulate(thirdChance.begin(), thirdChance.end(), 0.0);
        std::vector<double> placeShare(size_t(n), 0.0);
        std::vector<std::vector<double>> pair(size_t(n), std::vector<double>(size_t(n), 0.0));
        for (int a = 0; a < n; ++a) {
            const double pa = chance[size_t(a)];
            placeShare[size_t(a)] += pa;
            for (int b = 0; b < n; ++b) {
                if (b == a)
                    continue;
                const double pab = pa * secondChance[size_t(b)] / (allSecond - secondChance[size_t(a)]);
                placeShare[size_t(b)] += pab;
                pair[size_t(std::min(a, b))][size_t(std::max(a, b))] += pab;
                if (placesPaid == 3) {
                    const double rest = allThird - thirdChance[size_t(a)] - thirdChance[size_t(b)];
                    for (int c = 0; c < n; ++c)
                        if (c != a && c != b)
                            placeShare[size_t(c)] += pab * thirdChance[size_t(c)] / rest;
                }
            }
        }
        // Place bettors keep to the likely horses: their money goes by the chance of a place raised
        // to a power.
        double placeTotal = 0;
        for (double& s : placeShare)
            placeTotal += (s = std::pow(s, PlaceLean) * std::exp(0.1 * m_rng.normal()));
        for (double& s : placeShare)
            s = (s / placeTotal + PlaceFloor) / (1 + n * PlaceFloor);
        // A quinella's share of its pool, after the noise of the betting.
        double pairTotal = 0;
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                pairTotal += (pair[size_t(a)][size_t(b)] *= std::exp(0.15 * m_rng.normal()));
        const int pairs = n * (n - 1) / 2;
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                pair[size_t(a)][size_t(b)] = (pair[size_t(a)][size_t(b)] / pairTotal + PairFloor) / (1 + pairs * PairFloor);
        auto pairShare = [&](int a, int b) { return pair[size_t(std::min(a, b))][size_t(std::max(a, b))]; };
        auto bracketShare = [&](int fa, int fb) {
            double share = 0;
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b) {
                    const int x = ts::frameOf(n, a + 1), y = ts::frameOf(n, b + 1);
                    if ((x == fa && y == fb) || (x == fb && y == fa))
                        share += pair[size_t(a)][size_t(b)];
                }
            return share;
        };
        auto frame = [&](int k) { return ts::frameOf(n, k + 1); };
        auto ordered = [](int a, int b) { return std::pair{std::min(a, b), std::max(a, b)}; };

        RaceResult result;
        result.month = digitsOf(date.month(), 2);
        result.day = digitsOf(date.day(), 2);
        result.name = p.raceName >= 0 ? m_raceNames[size_t(p.raceName)] : QString();
        result.edition = digitsOf(p.edition, 3);
        result.weather = QString::number(weather);
        result.going = QString::number(going);
        const int first = order[0], second = order[1];
        // A dead heat shares the pool as the place pool does: what is left after takeout and the
        // stakes on both is halved between them, then shared by each one's stakes.
        if (deadHeat == 1) {
            const auto [a, b] = ordered(first, second);
            const double both = winShare[size_t(a)] + winShare[size_t(b)];
            result.win = {a + 1, 0, placePayout(WinTakeout, winShare[size_t(a)], both, 2)};
            result.win2 = {b + 1, 0, placePayout(WinTakeout, winShare[size_t(b)], both, 2)};
        } else {
            result.win = {first + 1, 0, poolPayout(WinTakeout, winShare[size_t(first)])};
        }
        // The place pool is shared by the horses placed (three when two dead-heat for second in a
        // small field).
        const int placed = deadHeat == 2 ? std::max(placesPaid, 3) : placesPaid;
        double onPlaced = 0;
        for (int k = 0; k < placed; ++k)
            onPlaced += placeShare[size_t(order[size_t(k)])];
        for (int k = 0; k < placed; ++k)
            result.place[size_t(k)] = {order[size_t(k)] + 1, 0,
                                       placePayout(PlaceTakeout, placeShare[size_t(order[size_t(k)])], onPlaced, placed)};
        if (deadHeat == 2) {
            // Two seconds: two quinellas, and two bracket quinellas unless their frames make one pair.
            const int third = order[2];
            const auto q1 = ordered(first, second), q2 = ordered(first, third);
            const double both = pairShare(first, second) + pairShare(first, third);
            result.quinella = {q1.first + 1, q1.second + 1, placePayout(QuinellaTakeout, pairShare(first, second), both, 2)};
            result.quinella2 = {q2.first + 1, q2.second + 1, placePayout(QuinellaTakeout, pairShare(first, third), both, 2)};
            const auto b1 = ordered(frame(first), frame(second)), b2 = ordered(frame(first), frame(third));
            if (b1 == b2) {
                result.bracket = {b1.first, b1.second, poolPayout(QuinellaTakeout, bracketShare(b1.first, b1.second))};
            } else {
                const double s1 = bracketShare(b1.first, b1.second), s2 = bracketShare(b2.first, b2.second);
                result.bracket = {b1.first, b1.second, placePayout(QuinellaTakeout, s1, s1 + s2, 2)};
                result.bracket2 = {b2.first, b2.second, placePayout(QuinellaTakeout, s2, s1 + s2, 2)};
            }
        } else {
            const auto q = ordered(first, second), b = ordered(frame(first), frame(second));
            result.quinella = {q.first + 1, q.second + 1, poolPayout(QuinellaTakeout, pairShare(first, second))};
            result.bracket = {b.first, b.second, poolPayout(QuinellaTakeout, bracketShare(b.first, b.second))};
        }

        Race race;
        race.name = result.name;
        race.category = QString::number(p.category);
        race.weightRule = p.weightRule;
        static const char* const classCodes[] = {"703", "005", "009", "015", "999"};
        race.classCode = p.debut ? QStringLiteral("701") : p.unraced ? QStringLiteral("702") : u8(classCodes[p.tier]);
        race.distance = digitsOf(p.distance, 4);
        race.track = p.surface == Jump ? QStringLiteral("51")
                   : p.surface == Turf ? (left ? QStringLiteral("11") : QStringLiteral("17"))
                                       : (left ? QStringLiteral("23") : QStringLiteral("24"));

        const int winnerTenths = tenths[size_t(first)];
        const double last3Base = (p.surface == Turf ? 350 : p.surface == Dirt ? 375 : 400) + (p.distance - 1600) * 0.006;
        const int corners = p.distance <= 1600 && p.surface != Jump ? 2 : 4;
        std::array<std::vector<int>, 4> corner;
        for (int c = 0; c < 4; ++c) {
            corner[size_t(c)].assign(size_t(n), 0);
            if (c < 4 - corners)
                continue;
            static const double finishWeight[] = {0.15, 0.3, 0.5, 0.7};
            std::vector<std::pair<double, int>> v;
            for (int k = 0; k < n; ++k) {
                const double a = finishWeight[c];
                v.push_back({m_horses[size_t(starts[size_t(k)].horse)].style * (1 - a)
                                 + (place[size_t(k)] - 1.0) / (n - 1) * a + 0.08 * m_rng.normal(),
                             k});
            }
            std::sort(v.begin(), v.end());
            for (int k = 0; k < n; ++k)
                corner[size_t(c)][size_t(v[size_t(k)].second)] = k + 1;
        }

        for (int k = 0; k < n; ++k) {
            const Start& s = starts[size_t(k)];
            Horse& h = m_horses[size_t(s.horse)];
            if (write) {
                Runner r;
                r.sex = QString::number(h.sex);
                r.weightTenths = digitsOf(s.weight, 3);
                r.jockeyCode = m_jockeys[size_t(s.jockey)].code;
                r.trainerCode = m_trainers[size_t(h.trainer)].code;
                r.name = m_names[size_t(h.name)];
                r.owner = h.owner;
                r.sire = h.sire;
                r.dam = h.dam;
                r.damSire = h.damSire;
                r.damDam = h.damDam;
                r.coat = h.coat;
                r.birthYear = digitsOf(h.birthYear % 100, 2);
                r.birthMonth = digitsOf(h.birthMonth, 2);
                r.birthDay = digitsOf(h.birthDay, 2);
                r.stats = h.stats;
                for (auto it = h.runs.rbegin(); it != h.runs.rend(); ++it) {
                    const RunRec& x = *it;
                    PastRun run;
                    run.course = digitsOf(x.course, 2);
                    run.year = digitsOf(x.year, 2);
                    run.kai = QString::number(x.kai);
                    run.nithi = QString::number(x.nithi);
                    run.umaBan = digitsOf(x.uma, 2);
                    run.month = digitsOf(x.month, 2);
                    run.day = digitsOf(x.day, 2);
                    run.classCode = u8(x.classCode == 701 ? "701" : x.classCode == 702 ? "702" : classCodes[x.tier]);
                    run.distance = digitsOf(x.distance, 4);
                    run.track = QString::number(x.track);
                    run.raceName = x.raceName >= 0 ? m_raceNames[size_t(x.raceName)].left(3) : QString();
                    run.grade = QString(QLatin1Char(x.grade));
                    run.weather = QString::number(x.weather);
                    run.going = QString::number(x.going);
                    run.runners = digitsOf(x.runners, 2);
                    run.otherHorse = halfWidth(m_names[size_t(x.other)]);
                    run.winnerTime = timeText(x.winnerTenths);
                    run.frame = QString::number(x.frame);
                    run.place = digitsOf(x.place, 2);
                    run.time = timeText(x.tenths);
                    run.weightTenths = digitsOf(x.weight, 3);
                    run.bodyWeight = digitsOf(x.body, 3);
                    for (int c = 0; c < 4; ++c)
                        run.corners[size_t(c)] = digitsOf(x.corners[size_t(c)], 2);
                    run.last3f = digitsOf(x.last3f, 3);
                    run.jockey = m_riders[size_t(x.jockey)].reading;
                    run.popularity = digitsOf(x.popularity, 2);
                    r.runs.push_back(run);
                }
                race.runners.push_back(std::move(r));
            }

            RunRec x{};
            x.course = rd.course;
            x.year = year % 100;
            x.kai = rd.kai;
            x.nithi = rd.nithi;
            x.uma = k + 1;
            x.month = date.month();
            x.day = date.day();
            x.tier = p.tier;
            x.classCode = p.debut ? 701 : p.unraced ? 702 : 0;
            x.distance = p.distance;
            x.track = race.track.toInt();
            x.runners = n;
            x.weather = weather;
            x.going = going;
            x.other = m_horses[size_t(starts[size_t(k == first ? second : first)].horse)].name;
            x.winnerTenths = winnerTenths;
            x.frame = ts::frameOf(n, k + 1);
            x.place = place[size_t(k)];
            x.tenths = tenths[size_t(k)];
            x.weight = s.weight;
            x.body = s.body;
            for (int c = 0; c < 4; ++c)
                x.corners[size_t(c)] = corner[size_t(c)][size_t(k)];
            x.last3f = std::clamp(int(last3Base + (tenths[size_t(k)] - winnerTenths) * 0.45 + (0.5 - h.style) * 8
                                      + 3 * m_rng.normal()),
                                  300, 499);
            x.jockey = s.jockey;
            x.popularity = popularity[size_t(k)];
            x.raceName = p.raceName;
            x.grade = p.grade;
            x.dayNo = today;
            // What an onlooker can tell from the run: par on the day's going less the time run,
            // with the weight carried allowed for.
            x.figure = parPerKm(rd.course, p.surface, p.distance) + goingPerKm(p.surface, going)
                     - tenths[size_t(k)] * 100.0 / p.distance + WeightPerKg * (s.weight / 10.0 - 55.0);

            ResultLine line;
            line.frame = QString::number(x.frame);
            line.place = digitsOf(x.place, 2);
            line.time = timeText(x.tenths);
            line.weight = digitsOf(x.weight, 3);
            line.bodyWeight = digitsOf(x.body, 3);
            for (int c = 0; c < 4; ++c)
                line.corners[size_t(c)] = digitsOf(x.corners[size_t(c)], 2);
            line.last3f = digitsOf(x.last3f, 3);
            line.popularity = digitsOf(x.popularity, 2);
            result.lines.push_back(line);

            // The run joins the horse's career and its people's counts.
            h.runs.push_back(x);
            if (h.runs.size() > 5)
                h.runs.erase(h.runs.begin());
            h.lastRun = today;
            ++h.starts;
            h.body = std::clamp((h.body * 3 + s.body) / 4, 400, 540);
            h.ability += Spread * 0.10 * m_rng.normal(); // form comes and goes
            const bool turf = p.surface == Turf;
            if (p.surface != Jump) {
                tally(h.stats[size_t((turf ? 0 : 2) + (left ? 1 : 0))], x.place);
                tally(h.stats[size_t((turf ? 17 : 20) + (p.distance <= 1600 ? 0 : p.distance <= 2200 ? 1 : 2))], x.place);
                tally(m_jockeyThis[size_t(s.jockey)].distances[size_t(distanceEntry(turf, p.distance))], x.place);
            }
            tally(m_jockeyThis[size_t(s.jockey)].courses[size_t(courseEntry(rd.course, p.surface != Dirt))], x.place);
            tally(m_trainerThis[size_t(h.trainer)].courses[size_t(courseEntry(rd.course, p.surface != Dirt))], x.place);
            if (x.place == 1) {
                h.tier = h.jumper ? Open : std::min(int(Open), h.tier + 1);
                if (p.grade >= 'A' && p.grade <= 'C') {
                    // A graded win: the latest three stay in the people's records.
                    GradedWin w;
                    w.course = day.course;
                    w.year = day.year;
                    w.kai = day.kai;
                    w.nithi = day.nithi;
                    w.raceNo = digitsOf(raceNo, 2);
                    w.raceName = m_raceNames[size_t(p.raceName)];
                    w.horse = m_names[size_t(h.name)];
                    w.grade = QString(QLatin1Char(p.grade));
                    for (auto* person : {&m_jockeys[size_t(s.jockey)], &m_trainers[size_t(h.trainer)]}) {
                        person->wins[2] = person->wins[1];
                        person->wins[1] = person->wins[0];
                        person->wins[0] = w;
                    }
                }
            }
        }

        if (write) {
            ++summary.races;
            summary.runs += n;
            summary.minField = std::min(summary.minField, n);
            summary.maxField = std::max(summary.maxField, n);
            (p.surface == Turf ? summary.turf : p.surface == Dirt ? summary.dirt : summary.jumps)++;
            const int favourite = byPopularity[0] + 1;
            for (const Pay& w : {result.win, result.win2})
                if (w.first == favourite) {
                    ++summary.favouriteWins;
                    summary.favouriteWinReturn += w.yen;
                }
        }
        day.races.push_back(std::move(race));
        results.push_back(std::move(result));
    }
    if (!write)
        return;

    ++summary.days;
    if (m_options.archives) {
        const QString name = date.toString(QStringLiteral("yyMMdd")) + day.course + u".lzh";
        const QDateTime stamp(date, QTime(18, 0), Qt::UTC);
        m_packer->add({m_root + u"lzh/" + name, raceDataMembers(day), stamp});
        m_packer->add({m_root + u"lzh/s" + name, resultsMembers(day, results), stamp.addDays(1)});
    } else {
        const QByteArray card = cardFile(day), horses = horseFile(day), sei = resultsFile(day, results);
        if (!writeBytes(cardPath(m_root, day), card) || !writeBytes(horsePath(m_root, day), horses)
            || !writeBytes(resultsPath(m_root, day), sei)) {
            if (error)
                *error = QStringLiteral("cannot file %1").arg(dayName(day));
            *ok = false;
            return;
        }
        summary.bytes += card.size() + horses.size() + sei.size();
    }
}

bool World::run(SeasonsSummary& summary, QString* error)
{
    makePeople();
    makeNamesAndStock();
    const StandardTable standard = modelStandardTimes();
    if (!layOutRoot(m_root, m_jockeys, m_trainers, standard)
        || !writeBytes(m_root + QString::fromUtf8(DemoMarker), QByteArray("TurfScan demo data root\n"))) {
        if (error)
            *error = QStringLiteral("cannot lay out the data root in %1").arg(m_root);
        return false;
    }
    if (m_options.archives)
        m_packer = std::make_unique<Packer>();
    // A year of racing before the first written season gives every horse its past runs.
    const int warmUp = m_options.firstYear - 1;
    m_year = warmUp;
    startPopulation(warmUp);
    bool ok = true;
    for (int year = warmUp; year < m_options.firstYear + m_options.seasons && ok; ++year) {
        m_year = year;
        if (year > warmUp)
            newYear();
        QDate week;
        for (const RaceDate& rd : calendarOf(year)) {
            if (rd.date.dayOfWeek() == Qt::Saturday && rd.date != week) {
                week = rd.date;
                weekly(rd.date);
            }
            runDay(rd, year >= m_options.firstYear, summary, error, &ok);
            if (!ok)
                break;
        }
    }
    if (m_packer) {
        long long bytes = 0;
        ok = m_packer->finish(ok ? error : nullptr, &bytes) && ok;
        summary.bytes += bytes;
    }
    if (!ok)
        return false;
    if (!writeReferenceFiles(m_root, people(true), people(false), standard)) {
        if (error)
            *error = QStringLiteral("cannot write the reference files in %1").arg(m_root);
        return false;
    }
    return true;
}

} // namespace

QString seasonsProblem(const SeasonsOptions& o)
{
    if (o.firstYear < EarliestFirstYear || o.firstYear > LatestFirstYear)
        return QStringLiteral("the first year must be from %1 to %2").arg(EarliestFirstYear).arg(LatestFirstYear);
    if (o.seasons < 1 || o.seasons > MaxSeasons || (o.archives && o.seasons > MaxArchiveSeasons))
        return QStringLiteral("between 1 and %1 seasons (%2 as archives)").arg(MaxSeasons).arg(MaxArchiveSeasons);
    const int last = o.firstYear + o.seasons - 1;
    if (last > LatestSeason)
        return QStringLiteral("the last season would be %1; two-digit years end with %2").arg(last).arg(LatestSeason);
    if (o.archives && (o.firstYear < 1990 || last > 1999))
        return QStringLiteral("archives are for seasons from 1990 to 1999 (they are found as 9*.lzh)");
    return {};
}

bool writeSeasons(const QString& dir, const SeasonsOptions& options, SeasonsSummary* summary, QString* error)
{
    if (const QString problem = seasonsProblem(options); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    SeasonsSummary local;
    World world(options, QDir(dir).absolutePath() + u'/');
    const bool ok = world.run(local, error);
    if (summary)
        *summary = local;
    return ok;
}

} // namespace ts::model

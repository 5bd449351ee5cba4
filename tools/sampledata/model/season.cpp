#include "model/season.h"

#include "analysis/raceview.h"
#include "platform/text.h"
#include "model/names.h"
#include "model/racecourses.h"
#include "model/ranking.h"
#include "model/rng.h"

#include <QSet>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>

namespace ts::model {

namespace {

// ---------------------------------------------------------------------------------------------
// Standard times.

// Cell (1-based) and time in hundredths at the reference courses.
struct CellTime {
    int cell, distance, time;
};
const CellTime TurfCells[] = {{10, 1000, 5650},  {11, 1200, 6900},  {13, 1400, 8150},  {15, 1500, 8800},
                              {16, 1600, 9400},  {18, 1700, 10050}, {19, 1800, 10700}, {20, 2000, 12000},
                              {21, 2200, 13300}, {22, 2300, 13950}, {23, 2400, 14600}, {24, 2500, 15300},
                              {25, 2600, 15950}, {26, 2800, 17300}, {27, 3000, 18600}, {28, 3200, 19900},
                              {29, 3600, 22600}};
const CellTime DirtCells[] = {{1, 1000, 5950}, {2, 1200, 7250},  {3, 1400, 8500},  {4, 1600, 9800}, {5, 1700, 10500},
                              {6, 1800, 11400}, {7, 2100, 13350}, {8, 2300, 14600}, {9, 2400, 15350}};
// Per mille slower (+) or faster (-) than the reference, turf and dirt, racecourses 01 to 10.
const int CourseAdjust[10][2] = {{8, 6}, {9, 7}, {6, 5}, {-2, 4}, {0, 2}, {4, 0}, {6, 5}, {-7, -3}, {2, 1}, {3, 4}};

int adjusted(int time, int perMille) { return (time * (1000 + perMille) + 5000) / 10000 * 10; }

} // namespace

StandardTable realisticStandardTimes()
{
    StandardTable t{};
    for (int row = 0; row < 10; ++row) {
        for (const CellTime& c : TurfCells)
            t[row][c.cell - 1] = adjusted(c.time, CourseAdjust[row][0]);
        for (const CellTime& c : DirtCells)
            t[row][c.cell - 1] = adjusted(c.time, CourseAdjust[row][1]);
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// The simulation.

namespace {

enum class Ground { Turf, Dirt, Jump };
enum class Ages { Three, Four, FourUp, FiveUp, Jump };

// Age as the racing calendar counts it: one on the day of birth, a year older every 1 January.
int ageIn(int birthYear, int year) { return year % 100 - birthYear + 1; }
int ageOn(int birthYear, const QDate& date) { return ageIn(birthYear, date.year()); }

struct Meeting {
    int course, kai;
    QDate start; // a Saturday
    int weekends;
};

// A year of warm-up meetings gives every horse its past runs; the output meetings are written out.
const QDate SeasonStart(1995, 9, 9);
const Meeting Meetings[] = {
    {6, 4, QDate(1995, 9, 9), 4},  {9, 4, QDate(1995, 9, 9), 4},  {5, 4, QDate(1995, 10, 7), 4},
    {8, 4, QDate(1995, 10, 7), 4}, {5, 5, QDate(1995, 11, 4), 4}, {8, 5, QDate(1995, 11, 4), 4},
    {6, 5, QDate(1995, 12, 2), 4}, {9, 5, QDate(1995, 12, 2), 4}, {6, 1, QDate(1996, 1, 6), 4},
    {8, 1, QDate(1996, 1, 6), 4},  {5, 1, QDate(1996, 2, 3), 4},  {8, 2, QDate(1996, 2, 3), 4},
    {6, 2, QDate(1996, 3, 9), 4},  {9, 2, QDate(1996, 3, 9), 4},  {5, 2, QDate(1996, 4, 6), 4},
    {8, 3, QDate(1996, 4, 6), 4},  {5, 3, QDate(1996, 5, 4), 4},  {9, 3, QDate(1996, 5, 4), 4},
    {3, 2, QDate(1996, 6, 1), 4},  {7, 2, QDate(1996, 6, 1), 4},  {4, 2, QDate(1996, 6, 29), 4},
    {10, 2, QDate(1996, 6, 29), 4}, {1, 2, QDate(1996, 7, 27), 4}, {2, 2, QDate(1996, 7, 27), 4},
    {4, 3, QDate(1996, 8, 24), 2}, {10, 3, QDate(1996, 8, 24), 2}, {6, 4, QDate(1996, 9, 7), 4},
    {9, 4, QDate(1996, 9, 7), 4},  {5, 4, QDate(1996, 10, 5), 3}, {8, 4, QDate(1996, 10, 5), 3},
    {3, 3, QDate(1996, 10, 19), 1},
};
const QDate FirstOutputDay(1996, 9, 7);
const QDate LastFiledDay(1996, 10, 13);
const QDate ArchiveDay(1996, 10, 19); // only its Saturday is run

// The distances each racecourse runs, turf and dirt. 東京 dirt 1300 m and 福島 dirt 1150 m have no
// cell in the standard-time table: their runs score nothing.
struct Distances {
    std::vector<int> turf, dirt;
};
const Distances& distancesAt(int course)
{
    static const std::map<int, Distances> table = {
        {1, {{1200, 1500, 1800, 2000, 2600}, {1000, 1700, 2400}}},
        {2, {{1200, 1800, 2000, 2600}, {1000, 1700, 2400}}},
        {3, {{1200, 1700, 1800, 2000, 2600}, {1000, 1150, 1700, 2400}}},
        {4, {{1200, 1400, 1600, 2000, 2200}, {1200, 1700, 1800}}},
        {5, {{1400, 1600, 1800, 2000, 2400, 2500}, {1200, 1300, 1400, 1600, 2100}}},
        {6, {{1200, 1600, 1800, 2000, 2200, 2500}, {1200, 1800, 2400}}},
        {7, {{1200, 1700, 1800, 2000}, {1000, 1700, 2300}}},
        {8, {{1200, 1400, 1600, 1800, 2000, 2200, 2400, 3000}, {1200, 1400, 1800}}},
        {9, {{1200, 1400, 1600, 2000, 2200, 2500}, {1200, 1400, 1700, 1800}}},
        {10, {{1200, 1700, 1800, 2000}, {1000, 1700, 2400}}},
    };
    return table.at(course);
}
const std::vector<int> JumpDistances = {3000, 3100, 3200, 3300, 3390};

struct Program {
    QString category, classCode, weightRule;
    Ages ages = Ages::FourUp;
    int tier = 1; // 0 maiden, 1 500万, 2 900万, 3 1500万, 4 open
    bool debut = false;
    Ground ground = Ground::Turf;
    int distance = 1600;
    QString name, grade = QStringLiteral("F"), edition = QStringLiteral("000");
    int field = 0; // 0: drawn
    int deadHeat = 0; // place shared by two horses (1 or 2), 0 none
};

struct Horse {
    QString name, owner, sire, dam, damSire, damDam, coat, sex;
    int birthYear = 93;
    QString birthMonth, birthDay;
    int trainer = 0, jockey = 0; // indices into the people lists
    double rating = 50;
    Ground best = Ground::Turf;
    double groundGap = 0.004;
    int bestDistance = 1600;
    double style = 0.5; // 0 leads, 1 comes from behind
    int bodyWeight = 470;
    int tier = 0;
    bool jumper = false;
    QDate available;
    QDate lastRun;
    int starts = 0;
    std::array<Counts, 23> stats{};
    std::vector<PastRun> history; // the last five runs, oldest first
};

struct Rider {
    double skill;
    bool east;
    bool invited;
    QString reading;
};

struct Start {
    int horse;
    double perf;   // fraction slower than the standard
    double market; // what the betting public expects
    int weight, body, jockey;
};

// How a race ended: start indices in finishing order, and per start its place, popularity, time
// in tenths of a second and positions at the four corners (0 where the course has no corner).
struct Finish {
    std::vector<int> order, place, popularity, tenths;
    std::vector<double> odds; // by popularity
    std::array<std::vector<int>, 4> corners;
    double oddsOf(int i) const { return odds[size_t(popularity[i] - 1)]; }
};

class Simulation {
public:
    explicit Simulation(quint32 seed) : rng(seed) {}
    Season run();

private:
    QString uniqueName();
    QString ownerName();
    void makePeople(Season& s);
    void makeHorses();
    Horse newHorse(int birthYear, int tier, bool jumper);
    std::vector<Program> programFor(int course, const QDate& date, const QString& name);
    Program drawProgram(int course, const QDate& date, int raceNo, bool saturday, const std::array<double, 5>& ready);
    std::array<double, 5> readyByClass(const QDate& date) const;
    std::vector<int> enter(const Program& p, int course, const QDate& date, int field);
    int carriedWeight(const Program& p, const Horse& h, const QDate& date);
    void completeProgram(Program& p);
    std::vector<Start> saddle(const Program& p, const std::vector<int>& field, int raceNo, const QDate& date,
                              int going);
    Finish finish(const Program& p, int course, const std::vector<Start>& starts);
    void pay(RaceResult& result, const Program& p, const Finish& f);
    Runner runnerOf(const Horse& h, const Start& s) const;
    void runDay(const Meeting& m, const QDate& date, int nithi, std::vector<SimDay>* keep);

    Rng rng;
    StandardTable standard = realisticStandardTimes();
    QSet<QString> usedNames;
    const std::vector<QString>& wordsA = names::horseWordsA();
    const std::vector<QString>& wordsB = names::horseWordsB();
    std::vector<QString> owners, sires, dams;
    std::vector<Horse> horses;
    std::vector<Person> jockeys, trainers;
    std::vector<Rider> riders;
    std::vector<bool> trainerEast;
    int specialCounter = 0;
};

QString Simulation::uniqueName()
{
    for (;;) {
        const QString& a = rng.chance(0.7) ? rng.pick(wordsA) : rng.pick(wordsB);
        const QString& b = rng.pick(wordsB);
        const QString n = a + b;
        if (a != b && n.size() <= 9 && !usedNames.contains(n)) {
            usedNames.insert(n);
            return n;
        }
    }
}

QString Simulation::ownerName()
{
    const std::vector<QString>& trades = names::ownerTrades();
    if (rng.chance(0.55)) {
        const names::Reading& f = rng.pick(names::families());
        const names::Reading& g = rng.pick(names::givens());
        return u8(f.kanji) + u8(g.kanji);
    }
    for (;;) {
        const QString n = rng.pick(wordsA) + rng.pick(trades);
        if (n.size() <= 9)
            return n;
    }
}

// Counts of `runs` rides by a rider or stable of win rate `p`.
Counts countsFor(Rng& rng, int runs, double p)
{
    Counts c{};
    for (int i = 0; i < runs; ++i) {
        const double x = rng.unit();
        c[x < p ? 0 : x < 2 * p ? 1 : x < 3 * p ? 2 : 3]++;
    }
    return c;
}

void Simulation::makePeople(Season& s)
{
    const std::vector<QString>& graded = names::gradedRaces();
    auto gradedWins = [&](Person& p, double skill) {
        const int n = skill > 0.75 ? 3 : skill > 0.6 ? rng.between(1, 2) : skill > 0.5 ? rng.between(0, 1) : 0;
        for (int w = 0; w < n; ++w) {
            GradedWin& g = p.wins[w];
            g.course = digitsOf(rng.between(1, 10), 2);
            g.year = digitsOf(rng.between(86, 95), 2);
            g.kai = QString::number(rng.between(1, 5));
            g.nithi = QString::number(rng.between(1, 8));
            g.raceNo = QStringLiteral("11");
            g.raceName = rng.pick(graded);
            g.horse = uniqueName();
            g.grade = QString(QChar(u'A' + rng.weighted({1, 2, 4})));
        }
    };
    // This and last year by racecourse and surface: most rides in the rider's own region.
    auto courseStats = [&](std::array<Counts, 18>& out, bool east, double skill, int volume) {
        for (int k = 1; k <= 18; ++k) {
            const int course = k <= 2 ? k : (k + 3) / 2; // entries 3/4 are 福島 turf/dirt ...
            const bool summer = localCourse(course);
            const double share = summer ? 0.5 : (eastern(course) == east ? 1.0 : 0.08);
            const int runs = int(volume * share * (0.6 + 0.8 * rng.unit()));
            out[k - 1] = countsFor(rng, runs, 0.03 + 0.16 * skill);
        }
    };
    auto distanceStats = [&](std::array<Counts, 6>& out, double skill, int volume) {
        for (int k = 0; k < 6; ++k)
            out[k] = countsFor(rng, int(volume * (k < 2 ? 1.6 : k < 4 ? 1.3 : 0.3) * (0.7 + 0.6 * rng.unit())),
                               0.03 + 0.16 * skill);
    };

    // Trainers first: jockeys name their stable by trainer code.
    for (int i = 0; i < 202; ++i) {
        Person p;
        p.code = digitsOf(1001 + i, 4);
        const double skill = rng.unit() * rng.unit() + 0.1 * rng.unit();
        if (i >= 200) {
            p.family = u8(names::invitedTrainers()[i - 200]);
            p.kind = QStringLiteral("3");
        } else {
            const names::Reading& f = rng.pick(names::families());
            const names::Reading& g = rng.pick(names::givens());
            p.family = u8(f.kanji);
            p.given = u8(g.kanji);
            p.kind = rng.chance(0.5) ? QStringLiteral("1") : QStringLiteral("2");
        }
        gradedWins(p, skill);
        const bool east = p.kind == u"1";
        if (p.kind != u"3") {
            courseStats(p.thisYear, east, skill, 12);
            courseStats(p.lastYear, east, skill, 14);
        }
        trainerEast.push_back(east);
        trainers.push_back(p);
    }
    for (int i = 0; i < 155; ++i) {
        Person p;
        p.code = digitsOf(i + 1, 4);
        Rider r;
        r.skill = std::min(1.0, rng.unit() * rng.unit() * 1.3);
        r.invited = i >= 150;
        if (r.invited) {
            const names::Reading& n = names::invitedRiders()[i - 150];
            p.family = u8(n.kanji);
            p.kind = QStringLiteral("3");
            r.reading = u8(n.kana);
            r.skill = 0.7 + 0.3 * rng.unit();
        } else {
            const names::Reading& f = rng.pick(names::families());
            const names::Reading& g = rng.pick(names::givens());
            p.family = u8(f.kanji);
            p.given = u8(g.kanji);
            p.kind = rng.chance(0.5) ? QStringLiteral("1") : QStringLiteral("2");
            r.reading = u8(f.kana) + u' ' + u8(g.kana);
            if (rng.chance(0.8)) {
                // A stable of the rider's own region.
                for (;;) {
                    const int t = rng.between(0, 199);
                    if ((trainers[t].kind == u"1") == (p.kind == u"1")) {
                        p.stable = trainers[t].code;
                        break;
                    }
                }
            }
        }
        r.east = p.kind == u"1" || (r.invited && rng.chance(0.5));
        gradedWins(p, r.skill);
        if (!r.invited) {
            const int volume = 4 + int(r.skill * 30);
            courseStats(p.thisYear, r.east, r.skill, volume);
            courseStats(p.lastYear, r.east, r.skill, volume);
            distanceStats(p.thisYearDistances, r.skill, volume * 2);
            distanceStats(p.lastYearDistances, r.skill, volume * 2);
        }
        riders.push_back(r);
        jockeys.push_back(p);
    }

    // Records replaced later keep their old copy earlier in the file; the lookup takes the last.
    s.jockeys = jockeys;
    s.trainers = trainers;
    for (int i : {17, 64, 121}) {
        Person old = jockeys[i];
        old.given = u8("旧");
        old.stable = QStringLiteral("    ");
        s.jockeys.insert(s.jockeys.begin() + i, old);
    }
    for (int i : {9, 58, 133, 177}) {
        Person old = trainers[i];
        old.given = u8("旧");
        s.trainers.insert(s.trainers.begin() + i, old);
    }
}

Horse Simulation::newHorse(int birthYear, int tier, bool jumper)
{
    Horse h;
    h.name = uniqueName();
    h.owner = rng.pick(owners);
    h.sire = rng.pick(sires);
    const int damIndex = rng.between(0, int(dams.size()) - 1);
    h.dam = dams[damIndex];
    // A dam always has the same sire and dam.
    Rng family(quint64(damIndex) * 7919 + 17);
    h.damSire = sires[family.next() % sires.size()];
    h.damDam = dams[(damIndex * 37 + 11) % dams.size()];
    static const char* const coats[] = {"03", "01", "04", "05", "07", "02", "06", "08", "09", "10", "11"};
    h.coat = u8(coats[rng.weighted({35, 20, 18, 8, 8, 5, 4, 0.5, 0.5, 0.5, 0.5})]);
    const bool old = birthYear <= 92;
    h.sex = QString::number(rng.weighted({55, 40, old ? 5.0 : 0.0}) + 1);
    h.birthYear = birthYear;
    h.birthMonth = digitsOf(rng.between(2, 5), 2);
    h.birthDay = digitsOf(rng.between(1, 28), 2);
    h.tier = tier;
    h.jumper = jumper;
    static const double tierRating[] = {40, 50, 57, 63, 70};
    h.rating = tierRating[tier] + 4 * rng.normal();
    if (birthYear >= 93)
        h.rating = 44 + 6 * rng.normal(); // still to debut
    h.best = jumper ? Ground::Jump : rng.chance(0.55) ? Ground::Turf : Ground::Dirt;
    h.groundGap = 0.002 + 0.006 * rng.unit();
    h.bestDistance = 1200 + 200 * rng.between(0, 7);
    h.style = rng.unit();
    h.bodyWeight = std::clamp(int(470 + 22 * rng.normal()) - (h.sex == u"2" ? 16 : 0), 405, 535);
    h.trainer = rng.between(0, 199);
    const bool east = trainerEast[h.trainer];
    for (;;) {
        h.jockey = rng.between(0, 149);
        if (riders[h.jockey].east == east && rng.unit() < 0.3 + riders[h.jockey].skill)
            break;
    }
    h.available = SeasonStart;
    // The career before the season: enough wins for the horse's class.
    if (birthYear <= 92 && !jumper) {
        const int starts = rng.between(4, 18) + tier * 2;
        for (int i = 0; i < starts; ++i) {
            const int place = i < tier ? 1 : std::min(4, rng.between(2, 9));
            const bool turf = h.best == Ground::Turf ? rng.chance(0.8) : rng.chance(0.2);
            const bool left = rng.chance(0.35);
            const int dist = h.bestDistance + 200 * rng.between(-2, 2);
            h.stats[(turf ? 0 : 2) + (left ? 1 : 0)][place - 1]++;
            h.stats[(turf ? 17 : 20) + (dist <= 1600 ? 0 : dist <= 2200 ? 1 : 2)][place - 1]++;
        }
    }
    return h;
}

void Simulation::makeHorses()
{
    for (int i = 0; i < 150; ++i)
        owners.push_back(ownerName());
    const std::vector<QString>& sa = names::sireWordsA();
    const std::vector<QString>& sb = names::sireWordsB();
    for (const QString& a : sa)
        for (const QString& b : sb)
            if (const QString n = a + b; rng.chance(0.25) && n.size() <= 9)
                sires.push_back(n);
    for (int i = 0; i < 700; ++i)
        dams.push_back(uniqueName());

    auto add = [&](int n, std::initializer_list<int> birthYears, std::initializer_list<double> tierWeights, bool jumper) {
        const std::vector<int> years(birthYears);
        for (int i = 0; i < n; ++i)
            horses.push_back(newHorse(rng.pick(years), rng.weighted(tierWeights), jumper));
    };
    add(1200, {88, 89, 90, 91, 91, 92, 92, 92}, {3, 40, 30, 17, 10}, false);
    add(120, {88, 89, 90, 91}, {50, 0, 0, 0, 50}, true);
    // The young horses come in over their first season: the 1993 crop from the start, the 1994
    // crop from June 1996.
    for (int i = 0; i < 1400; ++i) {
        Horse h = newHorse(93, 0, false);
        h.available = SeasonStart.addDays(rng.between(0, 150));
        horses.push_back(h);
    }
    for (int i = 0; i < 1300; ++i) {
        Horse h = newHorse(94, 0, false);
        h.available = QDate(1996, 6, 1).addDays(rng.between(0, 140));
        horses.push_back(h);
    }
}

// One race of an ordinary day; the main races are named.
// Older flat horses of each class that have rested a fortnight: the classes of the ordinary races
// follow them, so that every class runs about as often.
std::array<double, 5> Simulation::readyByClass(const QDate& date) const
{
    std::array<double, 5> out{};
    const int year = date.year();
    for (const Horse& h : horses)
        if (!h.jumper && h.available <= date && ageIn(h.birthYear, year) >= 4
            && (!h.lastRun.isValid() || h.lastRun.daysTo(date) >= 14))
            out[h.tier] += 1;
    return out;
}

Program Simulation::drawProgram(int course, const QDate& date, int raceNo, bool saturday,
                                const std::array<double, 5>& ready)
{
    Program p;
    // The lower classes run more races, as the calendar has them.
    auto middleClass = [&] { return 1 + rng.weighted({1.6 * ready[1], ready[2], 0.6 * ready[3]}); };
    const bool summer = date.month() >= 6 && date.month() <= 8;
    // The youngest crop races from June; until then the year's 4歳 races are for the classic crop.
    const bool twoYearOlds = date.month() >= 6;
    const bool lateDebuts = date.month() <= 3;
    auto ordinary = [&](Ages a, int tier) {
        p.ages = a;
        p.tier = tier;
    };
    switch (raceNo) {
    case 1: ordinary(twoYearOlds && date.month() >= 7 ? Ages::Three : Ages::Four, 0); p.ground = Ground::Dirt; break;
    case 2: ordinary(twoYearOlds && date.month() >= 7 ? Ages::Three : Ages::FourUp, 0); p.ground = Ground::Turf; break;
    case 3:
        ordinary(twoYearOlds ? Ages::Three : Ages::Four, 0);
        p.debut = twoYearOlds || lateDebuts;
        p.ground = rng.chance(0.6) ? Ground::Turf : Ground::Dirt;
        break;
    case 4:
        if (saturday) {
            ordinary(Ages::Jump, rng.chance(0.5) ? 0 : 4);
            p.ground = Ground::Jump;
        } else {
            ordinary(Ages::FourUp, middleClass());
            p.ground = Ground::Dirt;
        }
        break;
    case 5:
        if (twoYearOlds && rng.chance(0.3)) {
            ordinary(Ages::Three, 0);
            p.debut = true;
        } else {
            ordinary(Ages::FourUp, middleClass());
        }
        p.ground = Ground::Turf;
        break;
    case 6: ordinary(Ages::FourUp, middleClass()); p.ground = Ground::Dirt; break;
    case 7:
        if (rng.chance(0.4))
            ordinary(date.month() >= 8 ? Ages::Three : Ages::Four, 1);
        else
            ordinary(Ages::FourUp, middleClass());
        p.ground = Ground::Turf;
        break;
    case 8: ordinary(rng.chance(0.25) ? Ages::Four : Ages::FourUp, middleClass()); p.ground = Ground::Dirt; break;
    case 9: ordinary(Ages::FourUp, 2); p.ground = Ground::Turf; break;
    case 10: ordinary(rng.chance(0.3) ? Ages::FiveUp : Ages::FourUp, 3); p.ground = rng.chance(0.6) ? Ground::Turf : Ground::Dirt; break;
    case 11: ordinary(Ages::FourUp, 4); p.ground = rng.chance(0.8) ? Ground::Turf : Ground::Dirt; break;
    default: ordinary(Ages::FourUp, middleClass()); p.ground = Ground::Dirt; break;
    }
    if (p.ground == Ground::Jump) {
        p.distance = rng.pick(JumpDistances);
    } else {
        // Young horses race up to 2000 m, and make their debut over 1800 m at most.
        const int longest = p.debut ? 1800 : p.ages == Ages::Three ? 2000 : 9999;
        const Distances& d = distancesAt(course);
        std::vector<int> choice;
        for (int m : p.ground == Ground::Turf ? d.turf : d.dirt)
            if (m <= longest || choice.empty())
                choice.push_back(m);
        p.distance = rng.pick(choice);
    }
    // Names: the 9th and 10th races are specials, the 11th the day's stakes race.
    const std::vector<QString>& specials = names::specialRaces();
    const std::vector<QString>& stakes = names::stakesRaces();
    const std::vector<QString>& graded = names::gradedRaces();
    if (raceNo == 9 || raceNo == 10) {
        p.name = specials[size_t(specialCounter++) % specials.size()];
        p.grade = QStringLiteral("E");
    } else if (raceNo == 11) {
        const int g = saturday || summer ? 0 : rng.weighted({4, 3, 2, 1});
        p.name = g == 0 ? rng.pick(stakes) : rng.pick(graded);
        p.grade = QString(QChar(u"DCBA"[g]));
        p.edition = digitsOf(g == 0 ? rng.between(1, 20) : rng.between(10, 50), 3);
    }
    return p;
}

std::vector<Program> Simulation::programFor(int course, const QDate& date, const QString& name)
{
    const bool saturday = date.dayOfWeek() == Qt::Saturday;
    if (name == u8("96東京41")) {
        // The fixtures' sample day: every field size and kind of race the windows must show.
        struct Fixed {
            Ages ages;
            int tier;
            bool debut;
            Ground ground;
            int distance, field;
            const char* name;
            const char* grade;
            int deadHeat;
        };
        static const Fixed fixed[] = {
            {Ages::Three, 0, false, Ground::Dirt, 1400, 9, "", "F", 0},
            {Ages::Three, 0, false, Ground::Turf, 1600, 12, "", "F", 0},
            {Ages::FourUp, 1, false, Ground::Dirt, 1600, 16, "", "F", 0},
            {Ages::Jump, 4, false, Ground::Jump, 3100, 14, "", "F", 0},
            {Ages::Three, 0, true, Ground::Turf, 1400, 10, "", "F", 0},
            {Ages::FourUp, 1, false, Ground::Turf, 2000, 16, "", "F", 0},
            {Ages::Four, 2, false, Ground::Dirt, 1400, 12, "", "F", 0},
            {Ages::FourUp, 2, false, Ground::Turf, 1800, 13, "", "F", 1},
            {Ages::FourUp, 2, false, Ground::Turf, 1400, 15, "秋風特別", "E", 0},
            {Ages::FiveUp, 3, false, Ground::Dirt, 2100, 17, "紅葉特別", "E", 0},
            {Ages::FourUp, 4, false, Ground::Turf, 1600, 18, "富嶽ステークス", "D", 0},
            {Ages::FourUp, 1, false, Ground::Dirt, 1600, 11, "", "F", 0},
        };
        std::vector<Program> out;
        for (const Fixed& f : fixed) {
            Program p;
            p.ages = f.ages;
            p.tier = f.tier;
            p.debut = f.debut;
            p.ground = f.ground;
            p.distance = f.distance;
            p.field = f.field;
            p.name = u8(f.name);
            p.grade = u8(f.grade);
            p.edition = p.grade == u"D" ? QStringLiteral("012") : QStringLiteral("000");
            p.deadHeat = f.deadHeat;
            out.push_back(p);
        }
        out[8].weightRule = QStringLiteral("1"); // a handicap
        out[11].weightRule = QStringLiteral("1");
        return out;
    }
    // One day of 11 races and one of 9, for the card's and the board's missing races.
    const int races = name == u8("96阪神43") ? 11 : name == u8("96中山46") ? 9 : 12;
    const std::array<double, 5> ready = readyByClass(date);
    std::vector<Program> out;
    for (int r = 1; r <= races; ++r)
        out.push_back(drawProgram(course, date, r, saturday, ready));
    if (name == u8("96阪神42"))
        out[9].deadHeat = 2; // a dead heat for second: two quinellas
    return out;
}

int Simulation::carriedWeight(const Program& p, const Horse& h, const QDate& date)
{
    const bool filly = h.sex == u"2";
    int kg10;
    if (p.ages == Ages::Jump)
        kg10 = filly ? 580 : 600;
    else if (p.weightRule == u"1") // handicap by rating, in half kilograms
        kg10 = std::clamp(int(520 + (h.rating - 55) * 4) / 5 * 5, 480, 590) - (filly ? 20 : 0);
    else if (p.ages == Ages::Three)
        kg10 = filly ? 530 : 540;
    else if (p.ages == Ages::Four || ageOn(h.birthYear, date) == 4)
        kg10 = filly ? 530 : 550;
    else
        kg10 = filly ? 550 : 570;
    if (p.weightRule == u"2" && h.tier == 4)
        kg10 += 10 * std::clamp(int((h.rating - 66) / 3), 0, 3); // more for the better horses
    return kg10;
}

std::vector<int> Simulation::enter(const Program& p, int course, const QDate& date, int field)
{
    const int year = date.year();
    std::vector<std::pair<double, int>> candidates;
    for (int relax : {21, 14, 7, 1}) {
        candidates.clear();
        for (int i = 0; i < int(horses.size()); ++i) {
            const Horse& h = horses[i];
            if (h.available > date || h.jumper != (p.ages == Ages::Jump))
                continue;
            if (h.lastRun.isValid() && h.lastRun.daysTo(date) < relax)
                continue;
            const int age = ageIn(h.birthYear, year);
            switch (p.ages) {
            case Ages::Three: if (age != 3) continue; break;
            case Ages::Four: if (age != 4) continue; break;
            case Ages::FourUp: if (age < 4) continue; break;
            case Ages::FiveUp: if (age < 5) continue; break;
            case Ages::Jump: break;
            }
            // Debut races are for unraced horses; a young horse makes its debut there.
            if (p.debut ? h.starts > 0 : h.tier != p.tier || (h.starts == 0 && age == 3))
                continue;
            double score = rng.unit();
            if (h.lastRun.isValid())
                score += std::min(60, int(h.lastRun.daysTo(date))) / 40.0;
            else
                score += 1.0;
            if (p.ground != Ground::Jump && h.best == p.ground)
                score += 0.6;
            score -= std::abs(h.bestDistance - p.distance) / 1500.0;
            const bool summer = localCourse(course);
            if (!summer && eastern(course) != trainerEast[h.trainer])
                score -= 0.8;
            candidates.push_back({-score, i});
        }
        if (int(candidates.size()) >= field)
            break;
    }
    return bestScored(std::move(candidates), field);
}

long long tens(double yen) { return std::max(100LL, (static_cast<long long>(yen) + 5) / 10 * 10); }

// Standard-time row interpolated to any distance (the simulation needs a pace at 1300 m too).
int baseTime(const StandardTable& t, int course, Ground g, int distance)
{
    if (g == Ground::Jump)
        return distance * 67 / 10;
    std::vector<std::pair<int, int>> pts;
    for (const CellTime& c : g == Ground::Turf ? std::vector<CellTime>(std::begin(TurfCells), std::end(TurfCells))
                                               : std::vector<CellTime>(std::begin(DirtCells), std::end(DirtCells)))
        pts.push_back({c.distance, t[course - 1][c.cell - 1]});
    size_t i = 1;
    while (i + 1 < pts.size() && pts[i].first < distance)
        ++i;
    const auto [d0, t0] = pts[i - 1];
    const auto [d1, t1] = pts[i];
    return t0 + (t1 - t0) * (distance - d0) / (d1 - d0);
}

void Simulation::completeProgram(Program& p)
{
    static const char* const classCodes[] = {"703", "005", "009", "015", "999"};
    p.classCode = p.debut ? QStringLiteral("701") : u8(classCodes[p.tier]);
    switch (p.ages) {
    case Ages::Three: p.category = QStringLiteral("11"); break;
    case Ages::Four: p.category = QStringLiteral("12"); break;
    case Ages::FourUp: p.category = QStringLiteral("13"); break;
    case Ages::FiveUp: p.category = QStringLiteral("14"); break;
    case Ages::Jump: p.category = p.tier == 0 ? QStringLiteral("18") : QStringLiteral("19"); break;
    }
    if (!p.weightRule.isEmpty())
        return;
    if (p.ages == Ages::Three || p.ages == Ages::Four)
        p.weightRule = QStringLiteral("3");
    else if (p.tier == 4)
        p.weightRule = p.grade == u"A" ? QStringLiteral("4") : rng.chance(0.4) ? QStringLiteral("1") : QStringLiteral("2");
    else if (!p.name.isEmpty())
        p.weightRule = rng.chance(0.4) ? QStringLiteral("1") : QStringLiteral("2");
    else
        p.weightRule = QStringLiteral("4");
}

// Weights, body weights, riders and how well each horse runs today.
std::vector<Start> Simulation::saddle(const Program& p, const std::vector<int>& field, int raceNo, const QDate& date,
                                      int going)
{
    const double pace = 0.003 * rng.normal();
    std::vector<Start> starts;
    QSet<int> riding;
    for (int idx : field) {
        const Horse& h = horses[idx];
        Start s{idx, 0, 0, 0, 0, 0};
        s.weight = carriedWeight(p, h, date);
        s.body = std::clamp(h.bodyWeight + int(5 * rng.normal()), 400, 540);
        int j = h.jockey;
        if (riding.contains(j) || rng.chance(0.3)) {
            // Another rider of the stable's region; the invited ride in the main race.
            const bool east = trainerEast[h.trainer];
            do {
                j = raceNo == 11 && rng.chance(0.15) ? rng.between(150, 154) : rng.between(0, 149);
            } while (riding.contains(j) || (j < 150 && riders[j].east != east && rng.chance(0.8)));
        }
        riding.insert(j);
        s.jockey = j;
        double expected = (66 - h.rating) * 0.0008 + (s.weight - 550) * 0.00012 + (0.5 - riders[j].skill) * 0.003
                        + std::abs(s.body - h.bodyWeight) * 0.0004;
        if (p.ground != Ground::Jump && h.best != p.ground)
            expected += h.groundGap;
        const double off = (h.bestDistance - p.distance) / 600.0;
        expected += off * off * 0.004;
        static const double turfWet[] = {0, 0.004, 0.009, 0.015}, dirtWet[] = {0, -0.002, -0.004, -0.005};
        const double ground = p.ground == Ground::Dirt ? dirtWet[going - 1] : turfWet[going - 1];
        s.perf = expected + ground + pace + 0.006 * rng.normal();
        s.market = expected + 0.003 * rng.normal();
        starts.push_back(s);
    }
    return starts;
}

Finish Simulation::finish(const Program& p, int course, const std::vector<Start>& starts)
{
    const int n = int(starts.size());
    Finish f;
    f.order.resize(n);
    std::iota(f.order.begin(), f.order.end(), 0);
    std::vector<int> byMarket = f.order;
    std::stable_sort(f.order.begin(), f.order.end(), [&](int a, int b) { return starts[a].perf < starts[b].perf; });
    std::stable_sort(byMarket.begin(), byMarket.end(), [&](int a, int b) { return starts[a].market < starts[b].market; });
    f.place.resize(n);
    f.popularity.resize(n);
    f.tenths.resize(n);
    const int base = baseTime(standard, course, p.ground, p.distance);
    for (int k = 0; k < n; ++k) {
        f.popularity[byMarket[k]] = k + 1;
        const int i = f.order[k];
        f.tenths[i] = int(base * (1 + starts[i].perf) / 10 + 0.5);
        f.place[i] = k + 1;
        if (k > 0)
            f.tenths[i] = std::max(f.tenths[i], f.tenths[f.order[k - 1]]);
    }
    if (p.deadHeat > 0 && n > p.deadHeat + 1) {
        const int a = f.order[p.deadHeat - 1], b = f.order[p.deadHeat];
        f.tenths[b] = f.tenths[a];
        f.place[b] = f.place[a];
    }

    // Odds from popularity: the favourite pays little.
    static const double oddsTable[] = {2.4, 4.3, 6.5, 9.0, 12, 16, 21, 27, 35, 45, 58, 72, 90, 110, 135, 165, 200, 250};
    f.odds.resize(n);
    for (int k = 0; k < n; ++k)
        f.odds[k] = std::max(1.1, oddsTable[k] * (0.55 + 0.45 * n / 16.0) * (0.85 + 0.3 * rng.unit()));
    std::sort(f.odds.begin(), f.odds.end());

    // Positions at the corners: the running style first, the finish more and more.
    const int corners = p.distance <= 1600 && p.ground != Ground::Jump ? 2 : 4;
    static const double weightOfFinish[] = {0.15, 0.3, 0.5, 0.7};
    for (int c = 0; c < 4; ++c) {
        f.corners[c].assign(n, 0);
        if (c < 4 - corners)
            continue;
        std::vector<std::pair<double, int>> v;
        for (int i = 0; i < n; ++i) {
            const double a = weightOfFinish[c];
            v.push_back({horses[starts[i].horse].style * (1 - a) + (f.place[i] - 1.0) / (n - 1) * a + 0.08 * rng.normal(), i});
        }
        std::sort(v.begin(), v.end());
        for (int k = 0; k < n; ++k)
            f.corners[c][v[k].second] = k + 1;
    }
    return f;
}

void Simulation::pay(RaceResult& result, const Program& p, const Finish& f)
{
    const int n = int(f.order.size());
    const int first = f.order[0], second = f.order[1], third = f.order[2];
    const double spread = 0.85 + 0.3 * rng.unit();
    auto placePay = [&](int i) { return tens((100 + (f.oddsOf(i) - 1) * 28) * (0.9 + 0.2 * rng.unit())); };
    auto quinella = [&](int a, int b) { return tens(std::max(150.0, f.oddsOf(a) * f.oddsOf(b) * 100 / 2.6 * spread)); };
    auto pair = [](int a, int b) { return Pay{std::min(a, b), std::max(a, b), 0}; };
    auto frameNo = [&](int i) { return ts::frameOf(n, i + 1); };
    if (p.deadHeat == 1) {
        // Two winners share the win pool.
        result.win = {first + 1, 0, tens(f.oddsOf(first) * 50 + 50)};
        result.win2 = {second + 1, 0, tens(f.oddsOf(second) * 50 + 50)};
    } else {
        result.win = {first + 1, 0, tens(f.oddsOf(first) * 100)};
    }
    for (int k = 0; k < 3; ++k)
        result.place[k] = {f.order[k] + 1, 0, placePay(f.order[k])};
    result.quinella = pair(first + 1, second + 1);
    result.quinella.yen = quinella(first, second);
    result.bracket = pair(frameNo(first), frameNo(second));
    result.bracket.yen = tens(std::max(120.0, result.quinella.yen * (0.7 + 0.2 * rng.unit())));
    if (p.deadHeat == 2) {
        // Two horses second: two quinellas, and two bracket quinellas unless their frames agree.
        result.quinella2 = pair(first + 1, third + 1);
        result.quinella2.yen = quinella(first, third);
        const Pay b2 = pair(frameNo(first), frameNo(third));
        if (b2.first != result.bracket.first || b2.second != result.bracket.second) {
            result.bracket2 = b2;
            result.bracket2.yen = tens(std::max(120.0, result.quinella2.yen * (0.7 + 0.2 * rng.unit())));
        }
    }
}

Runner Simulation::runnerOf(const Horse& h, const Start& s) const
{
    Runner r;
    r.sex = h.sex;
    r.weightTenths = digitsOf(s.weight, 3);
    r.jockeyCode = jockeys[s.jockey].code;
    r.trainerCode = trainers[h.trainer].code;
    r.name = h.name;
    r.owner = h.owner;
    r.sire = h.sire;
    r.dam = h.dam;
    r.damSire = h.damSire;
    r.damDam = h.damDam;
    r.coat = h.coat;
    r.birthYear = QString::number(h.birthYear);
    r.birthMonth = h.birthMonth;
    r.birthDay = h.birthDay;
    r.stats = h.stats;
    r.runs.assign(h.history.rbegin(), h.history.rend());
    return r;
}

void Simulation::runDay(const Meeting& m, const QDate& date, int nithi, std::vector<SimDay>* keep)
{
    SimDay out;
    out.date = date;
    out.day.course = digitsOf(m.course, 2);
    out.day.year = digitsOf(date.year() % 100, 2);
    out.day.kai = QString::number(m.kai);
    out.day.nithi = QString::number(nithi);
    const QString name = dayName(out.day);
    const bool kept = keep && date >= FirstOutputDay;

    const int weather = rng.weighted({60, 25, 10, 5}) + 1;
    const int turfGoing = weather <= 2 ? rng.weighted({85, 15}) + 1 : rng.weighted({10, 40, 35, 15}) + 1;
    const int dirtGoing = weather <= 2 ? rng.weighted({75, 25}) + 1 : rng.weighted({5, 35, 40, 20}) + 1;
    const int maxField = m.course <= 2 ? 14 : (m.course == 5 || m.course == 6 || m.course >= 8) && m.course != 10 ? 18 : 16;
    const bool left = leftHanded(m.course);

    std::vector<Program> programs = programFor(m.course, date, name);
    for (size_t r = 0; r < programs.size(); ++r) {
        Program& p = programs[r];
        const int raceNo = int(r) + 1;
        const int target = p.field > 0 ? p.field
                                       : std::min(maxField, 5 + rng.weighted({2, 3, 4, 5, 7, 8, 9, 10, 10, 9, 8, 7, 3, 2}));
        std::vector<int> field = enter(p, m.course, date, target);
        if (field.size() < 5) {
            // Too few horses for this race: an ordinary race of the largest class takes its place.
            p = Program{};
            p.ground = Ground::Dirt;
            p.distance = rng.pick(distancesAt(m.course).dirt);
            field = enter(p, m.course, date, target);
        }
        completeProgram(p);
        // Horse numbers are drawn.
        for (size_t i = field.size(); i > 1; --i)
            std::swap(field[i - 1], field[size_t(rng.between(0, int(i) - 1))]);
        const int n = int(field.size());
        const int going = p.ground == Ground::Dirt ? dirtGoing : turfGoing;
        const std::vector<Start> starts = saddle(p, field, raceNo, date, going);
        const Finish f = finish(p, m.course, starts);

        Race race;
        race.name = p.name;
        race.category = p.category;
        race.weightRule = p.weightRule;
        race.classCode = p.classCode;
        race.distance = digitsOf(p.distance, 4);
        race.track = p.ground == Ground::Jump ? QStringLiteral("51")
                   : p.ground == Ground::Turf  ? (left ? QStringLiteral("11") : QStringLiteral("17"))
                                               : (left ? QStringLiteral("23") : QStringLiteral("24"));
        RaceResult result;
        result.month = digitsOf(date.month(), 2);
        result.day = digitsOf(date.day(), 2);
        result.name = p.name;
        result.edition = p.edition;
        result.weather = QString::number(weather);
        result.going = QString::number(going);

        const int winnerTenths = f.tenths[f.order[0]];
        const double last3Base = (p.ground == Ground::Turf ? 350 : p.ground == Ground::Dirt ? 375 : 400)
                               + (p.distance - 1600) * 0.006;
        std::vector<PastRun> runs(n);
        for (int i = 0; i < n; ++i) {
            const Horse& h = horses[starts[i].horse];
            if (kept)
                race.runners.push_back(runnerOf(h, starts[i])); // as the horse stood before the race

            const int l3 = std::clamp(int(last3Base + (f.tenths[i] - winnerTenths) * 0.45 + (0.5 - h.style) * 8 + 3 * rng.normal()), 300, 499);
            ResultLine line;
            line.frame = QString::number(ts::frameOf(n, i + 1));
            line.place = digitsOf(f.place[i], 2);
            line.time = timeText(f.tenths[i]);
            line.weight = digitsOf(starts[i].weight, 3);
            line.bodyWeight = digitsOf(starts[i].body, 3);
            for (int c = 0; c < 4; ++c)
                line.corners[c] = digitsOf(f.corners[c][i], 2);
            line.last3f = digitsOf(l3, 3);
            line.popularity = digitsOf(f.popularity[i], 2);
            result.lines.push_back(line);

            PastRun& run = runs[i];
            run.course = out.day.course;
            run.year = out.day.year;
            run.kai = out.day.kai;
            run.nithi = out.day.nithi;
            run.umaBan = digitsOf(i + 1, 2);
            run.month = result.month;
            run.day = result.day;
            run.classCode = p.classCode;
            run.distance = race.distance;
            run.track = race.track;
            run.raceName = p.name.left(3);
            run.grade = p.grade;
            run.weather = result.weather;
            run.going = result.going;
            run.runners = digitsOf(n, 2);
            // The other horse named with a run: the runner-up for the winner, else the winner.
            run.otherHorse = halfWidth(horses[starts[f.order[i == f.order[0] ? 1 : 0]].horse].name);
            run.winnerTime = timeText(winnerTenths);
            run.frame = line.frame;
            run.place = line.place;
            run.time = line.time;
            run.weightTenths = line.weight;
            run.bodyWeight = line.bodyWeight;
            run.corners = line.corners;
            run.last3f = line.last3f;
            run.jockey = riders[starts[i].jockey].reading;
            run.popularity = line.popularity;
        }
        pay(result, p, f);

        // The race joins each horse's career.
        for (int i = 0; i < n; ++i) {
            Horse& h = horses[starts[i].horse];
            h.history.push_back(runs[i]);
            if (h.history.size() > 5)
                h.history.erase(h.history.begin()); // a horse record holds the last five
            h.lastRun = date;
            ++h.starts;
            h.bodyWeight = std::clamp((h.bodyWeight * 3 + starts[i].body) / 4, 405, 535);
            const int pl = std::min(f.place[i], 4) - 1;
            if (p.ground != Ground::Jump) {
                const bool turf = p.ground == Ground::Turf;
                h.stats[(turf ? 0 : 2) + (left ? 1 : 0)][pl]++;
                h.stats[(turf ? 17 : 20) + (p.distance <= 1600 ? 0 : p.distance <= 2200 ? 1 : 2)][pl]++;
            }
            if (f.place[i] == 1)
                h.tier = h.jumper ? 4 : std::min(4, h.tier + 1);
        }
        out.day.races.push_back(race);
        out.results.push_back(result);
    }
    out.filed = date <= LastFiledDay;
    if (kept)
        keep->push_back(out);
}

Season Simulation::run()
{
    Season s;
    makePeople(s);
    makeHorses();
    s.standardTimes = standard;

    // Every race day in date order: the Saturdays and Sundays of all meetings.
    struct DayRef {
        QDate date;
        int meeting;
        int nithi;
    };
    std::vector<DayRef> calendar;
    for (int mi = 0; mi < int(std::size(Meetings)); ++mi) {
        const Meeting& m = Meetings[mi];
        for (int w = 0; w < m.weekends; ++w) {
            const QDate sat = m.start.addDays(7 * w);
            calendar.push_back({sat, mi, 2 * w + 1});
            if (sat != ArchiveDay)
                calendar.push_back({sat.addDays(1), mi, 2 * w + 2});
        }
    }
    std::stable_sort(calendar.begin(), calendar.end(), [](const DayRef& a, const DayRef& b) { return a.date < b.date; });

    QDate week;
    bool regraded = false;
    for (const DayRef& d : calendar) {
        if (d.date.dayOfWeek() == Qt::Saturday && d.date != week) {
            week = d.date;
            // A week older: the young horses improve.
            for (Horse& h : horses) {
                const int age = ageOn(h.birthYear, d.date);
                if (h.available > d.date)
                    continue;
                h.rating += age == 3 ? 0.3 : age == 4 ? 0.12 : 0;
                // The old retire, and so do the older horses that never won; some lower-class horses
                // go over to jumping.
                const double retire = h.jumper ? 0 : h.tier == 0 && age >= 5 ? 0.05 : age >= 7 ? 0.03 : age == 6 ? 0.015 : age == 5 ? 0.006 : 0;
                if (rng.chance(retire)) {
                    h.available = QDate(2099, 1, 1);
                } else if (!h.jumper && age >= 4 && h.tier <= 1 && h.starts >= 5 && rng.chance(0.004)) {
                    h.jumper = true;
                    h.tier = 0;
                    h.best = Ground::Jump;
                }
            }
        }
        if (!regraded && d.date.month() == 6) {
            // The summer regrading: half the older horses of the middle classes go down one.
            regraded = true;
            for (Horse& h : horses)
                if (ageOn(h.birthYear, d.date) >= 4 && h.tier >= 1 && h.tier <= 3 && !h.jumper && rng.chance(0.5))
                    --h.tier;
        }
        if (d.date > LastFiledDay && d.date != ArchiveDay)
            continue;
        runDay(Meetings[d.meeting], d.date, d.nithi, &s.days);
    }
    return s;
}

} // namespace

Season simulateSeason(quint32 seed) { return Simulation(seed).run(); }

const Season& season(quint32 seed)
{
    static std::mutex lock;
    static std::map<quint32, std::unique_ptr<Season>> seasons;
    const std::lock_guard guard(lock);
    auto& slot = seasons[seed];
    if (!slot)
        slot = std::make_unique<Season>(simulateSeason(seed));
    return *slot;
}

} // namespace ts::model

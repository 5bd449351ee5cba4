#include "analysis/prediction/prediction.h"
#include "datastore/horsefile.h"
#include "datastore/standardtime.h"
#include "platform/text.h"
#include "model/writers.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace ts;
using namespace ts::model;
using prediction::Result;
using prediction::RunCell;

Q_DECLARE_METATYPE(ts::model::PastRun)

namespace {

// Standard times of these tests: over 1600 m 1:34.0 on turf and 1:38.0 on dirt at every racecourse,
// 東京 turf 2000 m 2:00.0, 中山 dirt 1800 m 1:54.0. The file stops after the dirt 1600 m cell of
// 小倉's row (10), so 小倉 has no turf standard times.
QByteArray standardBytes()
{
    // Value-initialised, so a cell not set below stays zero. The dirt 2000 m row of runCell relies
    // on this: without a standard time a run scores 0.
    StandardTable t{};
    for (auto& row : t) {
        // cellFor counts cells from 1, hence the minus 1. Times are in hundredths of a second:
        // 1:34.0 is 94 s, stored as 9400.
        row[*standard::cellFor(Surface::Turf, 1600) - 1] = 9400;
        row[*standard::cellFor(Surface::Dirt, 1600) - 1] = 9800;
    }
    // Rows are indexed by racecourse code minus 1: index 4 is 東京 (05) and index 5 is 中山 (06).
    t[4][*standard::cellFor(Surface::Turf, 2000) - 1] = 12000;
    t[5][*standard::cellFor(Surface::Dirt, 1800) - 1] = 11400;
    // position counts bytes from 1, so adding CellSize - 1 gives the length up to and including
    // the last byte of that cell. Cutting one byte earlier would take the standard time from the
    // dirt run at racecourse 10 in classAllowance.
    return standardTimeFile(t).left(*standard::position(10, Surface::Dirt, 1600) + standard::CellSize - 1);
}

// The default past run (東京 turf 1600 m, class 005, 55.0 kg on 480 kg) with its own time.
//   T = 9420, S = 9400, d = 16, c = 0.012, w = 55 / 480, e = w^3 * 30.9 = 0.046484
//   idx = (((9420 / 16 - (9400 / 16 + 0.012)) / 16) + e) * 16 = 1.98174
//   F = e * 16 + 100 = 100.74374 (the same weight today), score = 1000 / ((F + idx) * 5) * 50 = 97.35
// In the default 1600 m race with 55.0 kg these times and weights score as listed.
PastRun timed(const char* time, const char* weight = "550")
{
    // A time is one digit of minutes, two of seconds and one of tenths: 1342 is 1:34.2, or T =
    // 9420. Weights are in tenths of a kilogram.
    PastRun r;
    r.time = QString::fromUtf8(time);
    r.weightTenths = QString::fromUtf8(weight);
    return r;
}

PastRun scoring(int score)
{
    // Near 190 a step of 0.1 s moves the score by more than two points, so time alone cannot reach
    // every value. At 55.0 kg, 1:26.1 gives F + idx = 52.10 and scores 192; carrying 59.0 kg in
    // the past run raises the sum to 52.27, which scores 191.
    static const std::map<int, std::pair<const char*, const char*>> times = {
        {90, {"1355", "550"}},  {95, {"1346", "550"}},  {97, {"1342", "550"}},  {100, {"1337", "550"}},
        {101, {"1336", "550"}}, {102, {"1334", "550"}}, {104, {"1331", "550"}}, {110, {"1323", "550"}},
        {120, {"1311", "550"}}, {130, {"1301", "550"}}, {190, {"1262", "503"}}, {191, {"1261", "590"}},
        {200, {"1258", "500"}},
    };
    const auto it = times.find(score);
    // A score missing from the table stops the whole program instead of letting a test go on with
    // a wrong run. A new score needs an entry worked out from the formula above.
    if (it == times.end())
        qFatal("no run scores %d", score);
    return timed(it->second.first, it->second.second);
}

// A run of an empty entry: every field blank, as the horse file holds for a horse with fewer runs.
PastRun blankRun()
{
    PastRun r;
    // Lists the fields by hand: a text field added to PastRun keeps its default here until it
    // joins this list, and the run is then no longer blank.
    for (QString* s : {&r.course, &r.year, &r.kai, &r.nithi, &r.umaBan, &r.month, &r.day, &r.classCode,
                       &r.distance, &r.track, &r.raceName, &r.grade, &r.weather, &r.going, &r.runners,
                       &r.otherHorse, &r.winnerTime, &r.frame, &r.place, &r.time, &r.weightTenths,
                       &r.bodyWeight, &r.last3f, &r.jockey, &r.popularity})
        s->clear();
    for (QString& c : r.corners)
        c.clear();
    return r;
}

PastRun steeplechase()
{
    // Track code 51 marks the run as a steeplechase: its cell shows 障害 but has a score of 0, so
    // averages and rankings pass over it.
    PastRun r;
    r.track = QStringLiteral("51");
    return r;
}

// Runs scoring the given scores, 0 as a blank run.
Runner runnerScoring(const QList<int>& scores)
{
    Runner r;
    // Zero must be caught before scoring, which has no entry for it and would abort. The order of
    // the list is the order of the runs, so the first score becomes run 1.
    for (int s : scores)
        r.runs.push_back(s == 0 ? blankRun() : scoring(s));
    return r;
}

// The card, horse and standard-time files of a one-day fixture, open for reading.
struct Files {
    // Declared before the record files and therefore destroyed after them: the directory is
    // removed only once the files that lie in it are gone.
    QTemporaryDir dir;
    RecordFile card, horse, standard;

    explicit Files(const RaceDay& day, const QByteArray& horseBytes = {}, const QByteArray& standardTimes = standardBytes())
    {
        const auto open = [&](RecordFile& f, const char* name, const QByteArray& bytes) {
            const QString path = dir.filePath(QString::fromUtf8(name));
            if (!writeBytes(path, bytes) || !f.open(path))
                qFatal("cannot write %s", name);
        };
        open(card, "day.dat", cardFile(day));
        open(horse, "day.ddt", horseBytes.isNull() ? horseFile(day) : horseBytes);
        open(standard, "std.yes", standardTimes);
    }
    Result predict(int race) const { return prediction::predict(card, horse, standard, race); }
    // The recommended order alone, as the backtest counts it.
    std::array<int, 9> recommended(int race) const { return prediction::recommended(card, horse, standard::Times(standard), race); }
};

RaceDay oneRace(const Race& race)
{
    RaceDay d;
    d.races = {race};
    return d;
}

// The default distance matters: the scores listed for scoring hold for a 1600 m race, and another
// distance changes f and with it the score.
Race raceOf(const std::vector<Runner>& runners, const QString& distance = QStringLiteral("1600"))
{
    Race r;
    r.distance = distance;
    r.runners = runners;
    return r;
}

// Copies places 1 to count and skips element 0, as places count from 1. count must stay below N,
// because the index is not checked.
template <std::size_t N>
QList<int> places(const std::array<int, N>& a, int count)
{
    QList<int> out;
    for (int p = 1; p <= count; ++p)
        out << a[std::size_t(p)];
    return out;
}

} // namespace

class TstPrediction : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A half goes to the even neighbour, unlike std::round. Infinity and NaN give 0, while a
    // finite value too large for int is held at the largest int.
    void roundHalfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        QTest::newRow("100.5 to the even 100") << 100.5 << 100;
        QTest::newRow("101.5 to the even 102") << 101.5 << 102;
        QTest::newRow("100.33") << 100.0 + 1.0 / 3 << 100;
        QTest::newRow("100.67") << 100.0 + 2.0 / 3 << 101;
        QTest::newRow("-0.5") << -0.5 << 0;
        QTest::newRow("-1.5") << -1.5 << -2;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0;
        QTest::newRow("not a number") << std::nan("") << 0;
        QTest::newRow("beyond int") << 1e12 << std::numeric_limits<int>::max();
    }
    void roundHalfEven()
    {
        QFETCH(double, value);
        QTEST(prediction::roundHalfEven(value), "rounded");
    }

    // The rate is the first two counts over the sum of all four, in percent, and 0 when there are
    // no runs. 1 of 8 is 12.5 and becomes 12, 3 of 8 is 37.5 and becomes 38: halves go to the even
    // number here too.
    void topTwoRate_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("rate");
        QTest::newRow("no runs") << QList<int>{0, 0, 0, 0} << 0;
        QTest::newRow("no top two") << QList<int>{0, 0, 3, 9} << 0;
        QTest::newRow("only wins") << QList<int>{1, 0, 0, 0} << 100;
        QTest::newRow("two of three") << QList<int>{1, 1, 1, 0} << 67;
        QTest::newRow("12.5 to 12") << QList<int>{1, 0, 3, 4} << 12;
        QTest::newRow("37.5 to 38") << QList<int>{2, 1, 0, 5} << 38;
    }
    void topTwoRate()
    {
        QFETCH(QList<int>, counts);
        QTEST(prediction::topTwoRate(counts[0], counts[1], counts[2], counts[3]), "rate");
    }

    // One past run of a one-runner race: its score and the cell the board shows for it.
    void runCell_data()
    {
        QTest::addColumn<PastRun>("run");
        QTest::addColumn<QString>("raceDistance");
        QTest::addColumn<QString>("weightToday");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("background");
        const QString d1600 = QStringLiteral("1600"), w550 = QStringLiteral("550");
        // The text colour follows the score: purple up to 84, dark red from 85, blue from 100,
        // black from 115. Negative scores are black, while 0 is purple with no text. The
        // background tells turf (green) from dirt (yellow), or cream for a run without an index.
        const QString purple = u"#c000c0"_qs, darkRed = u"#c00000"_qs, blue = u"#0000ff"_qs, black = u"#000000"_qs;
        const QString cream = u"#ffffe0"_qs, green = u"#80ff80"_qs, yellow = u"#ffff80"_qs;

        QTest::newRow("worked example") << timed("1342") << d1600 << w550 << 97 << u" 97"_qs << darkRed << green;
        QTest::newRow("84 purple") << timed("1367") << d1600 << w550 << 84 << u" 84"_qs << purple << green;
        QTest::newRow("85 dark red") << timed("1365") << d1600 << w550 << 85 << u" 85"_qs << darkRed << green;
        QTest::newRow("87 dark red") << timed("1361") << d1600 << w550 << 87 << u" 87"_qs << darkRed << green;
        QTest::newRow("99 dark red") << timed("1339") << d1600 << w550 << 99 << u" 99"_qs << darkRed << green;
        QTest::newRow("100 blue") << timed("1337") << d1600 << w550 << 100 << u"100"_qs << blue << green;
        QTest::newRow("114 blue") << timed("1318") << d1600 << w550 << 114 << u"114"_qs << blue << green;
        QTest::newRow("115 black") << timed("1317") << d1600 << w550 << 115 << u"115"_qs << black << green;
        QTest::newRow("120 black") << timed("1311") << d1600 << w550 << 120 << u"120"_qs << black << green;
        // A time of 0:00.0 drives F + idx below zero.
        QTest::newRow("negative black") << timed("0000") << d1600 << w550 << -21 << u"-21"_qs << black << green;

        // Here d is 18, from the run's own distance, while f stays 16 from the race. T - S = 80,
        // so 80 / 18 = 4.444; the allowance of class 009 adds 0.058, and (4.502 / 18 + e) * 16 =
        // 4.746. With F = 100.744 the sum is 105.49, which scores 94.8, shown as 95.
        PastRun dirt = timed("1548");
        dirt.course = QStringLiteral("06");
        dirt.track = QStringLiteral("24");
        dirt.classCode = QStringLiteral("009");
        dirt.distance = QStringLiteral("1800");
        QTest::newRow("dirt at 中山, yellow") << dirt << d1600 << w550 << 95 << u" 95"_qs << darkRed << yellow;

        // f comes from the race being predicted.
        QTest::newRow("same run, 1200 m race") << timed("1342") << u"1200"_qs << w550 << 98 << u" 98"_qs << darkRed << green;
        // f scales both e in F and the whole of idx. With f = 24, F = 101.116 and idx = 2.973, so
        // the score is 10000 / 104.088 = 96.07; with f = 12 the sum is 102.044 and the score 98.
        QTest::newRow("same run, 2400 m race") << timed("1342") << u"2400"_qs << w550 << 96 << u" 96"_qs << darkRed << green;

        // The 2000 m cell of 東京 holds 12000, so T - S = 50 and d = 20: idx = ((2.5 - 0.012) / 20 +
        // e) * 16 = 2.734, and the score is 96.6, shown as 97.
        PastRun turf2000 = timed("2005");
        turf2000.distance = QStringLiteral("2000");
        QTest::newRow("turf 2000 m at 東京, group B") << turf2000 << d1600 << w550 << 97 << u" 97"_qs << darkRed << green;
        PastRun dirt2000 = turf2000;
        dirt2000.track = QStringLiteral("23");
        QTest::newRow("dirt 2000 m: no standard time") << dirt2000 << d1600 << w550 << 0 << QString() << purple << cream;
        // A standard time that lies past the end of the file counts as missing, like a zero cell,
        // and does not make the prediction fail.
        PastRun kokura = timed("1342");
        kokura.course = QStringLiteral("10");
        QTest::newRow("cell beyond the end of the file") << kokura << d1600 << w550 << 0 << QString() << purple << cream;

        QTest::newRow("steeplechase") << steeplechase() << d1600 << w550 << 0 << u8("障害") << purple << cream;
        // Between "11" and "22" as text, but a track code is two digits: no track, no run.
        PastRun letter = timed("1342");
        letter.track = QStringLiteral("1A");
        QTest::newRow("track code with a letter") << letter << d1600 << w550 << 0 << QString() << purple << cream;
        PastRun course11 = timed("1342");
        course11.course = QStringLiteral("11");
        QTest::newRow("racecourse outside the groups") << course11 << d1600 << w550 << 0 << QString() << purple << cream;
        PastRun class100 = timed("1342");
        class100.classCode = QStringLiteral("100");
        QTest::newRow("class not in the table") << class100 << d1600 << w550 << 0 << QString() << purple << cream;

        // The weight ratio w needs both the carried weight and the body weight, so a zero in
        // either leaves the run without an index and its cell cream.
        QTest::newRow("weight 000 in the run") << timed("1342", "000") << d1600 << w550 << 0 << QString() << purple << cream;
        PastRun noBody = timed("1342");
        noBody.bodyWeight = QStringLiteral("000");
        QTest::newRow("body weight 000") << noBody << d1600 << w550 << 0 << QString() << purple << cream;
        // The run has its index; today's missing weight zeroes it after the cell got its colour.
        QTest::newRow("weight 000 today") << timed("1342") << d1600 << u"000"_qs << 0 << QString() << purple << green;
        QTest::newRow("time not digits") << timed("1 4A") << d1600 << w550 << 0 << QString() << purple << cream;
        QTest::newRow("race distance blank") << timed("1342") << u"    "_qs << w550 << 0 << QString() << purple << cream;
    }
    void runCell()
    {
        QFETCH(PastRun, run);
        QFETCH(QString, raceDistance);
        QFETCH(QString, weightToday);
        Runner runner;
        // Today's weight belongs to the runner and enters F; the weight inside the run enters idx.
        // Keeping them apart lets the rows blank one without the other.
        runner.weightTenths = weightToday;
        runner.runs = {run};
        const Files files(oneRace(raceOf({runner}, raceDistance)));
        const Result r = files.predict(1);
        QCOMPARE(r.runners, 1);
        const RunCell& c = r.runner[1].run[1];
        QTEST(c.score, "score");
        QTEST(c.text, "text");
        QTEST(c.color.name(), "color");
        QTEST(c.background.name(), "background");
        // The runner has no other runs: empty cream cells of no value.
        for (int k = 2; k <= 5; ++k) {
            const RunCell& none = r.runner[1].run[std::size_t(k)];
            QCOMPARE(none.score, 0);
            QCOMPARE(none.text, QString());
            QVERIFY(!none.usable());
        }
    }

    // Every cell of the class allowance. A run 16.2 s faster than the standard time brings F + idx
    // close to zero (0.12 to 0.39), where d(score)/dc = 10000 / (F + idx)^2: a difference of 0.001 in
    // any cell moves its score by 66 or more, so no wrong digit of the table passes.
    void classAllowance_data()
    {
        QTest::addColumn<QString>("course");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("classCode");
        QTest::addColumn<int>("score");
        struct Row { const char* group; const char* course; const char* track; const char* cls; int score; };
        static constexpr Row rows[] = {
            {"A turf", "01", "11", "702", 53035}, {"A turf", "02", "11", "005", 43946}, {"A turf", "03", "11", "009", 37098},
            {"A turf", "04", "11", "015", 33383}, {"A turf", "07", "11", "999", 29537},
            {"A dirt", "10", "23", "701", 64286}, {"A dirt", "01", "23", "005", 45340}, {"A dirt", "02", "23", "009", 33607},
            {"A dirt", "03", "23", "015", 29278}, {"A dirt", "04", "23", "999", 28125},
            {"B turf", "05", "11", "703", 60040}, {"B turf", "06", "11", "005", 44335}, {"B turf", "05", "11", "009", 37657},
            {"B turf", "06", "11", "015", 31392}, {"B turf", "05", "11", "999", 28772},
            {"B dirt", "06", "23", "702", 69178}, {"B dirt", "05", "23", "005", 46178}, {"B dirt", "06", "23", "009", 33835},
            {"B dirt", "05", "23", "015", 29980}, {"B dirt", "06", "23", "999", 25803},
            {"C turf", "08", "11", "701", 68703}, {"C turf", "09", "11", "005", 44335}, {"C turf", "08", "11", "009", 33607},
            {"C turf", "09", "11", "015", 31791}, {"C turf", "08", "11", "999", 27735},
            {"C dirt", "09", "23", "703", 82950}, {"C dirt", "08", "23", "005", 44933}, {"C dirt", "09", "23", "009", 35644},
            {"C dirt", "08", "23", "015", 29891}, {"C dirt", "09", "23", "999", 27431},
            // A class filed by its amount counts as its band: 300万, 500万 as 005, 1000万 as 009, 1600万 as 015.
            {"A turf", "02", "11", "803", 43946}, {"A turf", "02", "11", "805", 43946}, {"A turf", "03", "11", "810", 37098},
            {"A turf", "04", "11", "816", 33383}, {"A turf", "04", "11", "800", 0},
        };
        for (const Row& r : rows)
            QTest::addRow("%s %s at %s", r.group, r.cls, r.course)
                << QString::fromUtf8(r.course) << QString::fromUtf8(r.track) << QString::fromUtf8(r.cls) << r.score;
    }
    void classAllowance()
    {
        QFETCH(QString, course);
        QFETCH(QString, track);
        QFETCH(QString, classCode);
        PastRun run = timed(track == u"11" ? "0778" : "0818"); // standard times 1:34.0 turf, 1:38.0 dirt
        run.course = course;
        run.track = track;
        run.classCode = classCode;
        Runner runner;
        runner.runs = {run};
        const Files files(oneRace(raceOf({runner})));
        QTEST(files.predict(1).runner[1].run[1].score, "score");
    }

    // Scores of runs 1 to 5 (0 a blank run) and the three stored averages.
    void averages_data()
    {
        // avg3 and avg5 are means over the usable runs among the first three and five; blank runs
        // do not lower them. avgAll is the mean of run 1, avg3 and avg5, again without zeros: 90,
        // 95 and 103 give 96, and with only runs 4 and 5 the 100 of avg5 stands alone.
        QTest::addColumn<QList<int>>("scores");
        QTest::addColumn<int>("avg3");
        QTest::addColumn<int>("avg5");
        QTest::addColumn<int>("avgAll");
        QTest::newRow("100 and 101: 100.5 to 100") << QList<int>{100, 101, 0} << 100 << 100 << 100;
        QTest::newRow("101 and 102: 101.5 to 102") << QList<int>{101, 102, 0} << 102 << 102 << 102;
        QTest::newRow("100, 100, 101: 100.33") << QList<int>{100, 100, 101} << 100 << 100 << 100;
        QTest::newRow("no usable run") << QList<int>{0, 0, 0, 0, 0} << 0 << 0 << 0;
        QTest::newRow("only runs 4 and 5") << QList<int>{0, 0, 0, 100, 101} << 0 << 100 << 100;
        QTest::newRow("five runs") << QList<int>{90, 95, 100, 110, 120} << 95 << 103 << 96;
        // From the rounded averages: (101 + 100 + 100) / 3, where the unrounded 100.5s would give 101.
        QTest::newRow("overall from rounded averages") << QList<int>{101, 100} << 100 << 100 << 100;
    }
    void averages()
    {
        QFETCH(QList<int>, scores);
        const Files files(oneRace(raceOf({runnerScoring(scores)})));
        const Result r = files.predict(1);
        // Checks the input scores first, so that a wrong run score is reported as such and not as
        // a wrong average.
        for (qsizetype k = 0; k < scores.size(); ++k)
            QCOMPARE(r.runner[1].run[std::size_t(k + 1)].score, scores[k]);
        QTEST(r.runner[1].avg3, "avg3");
        QTEST(r.runner[1].avg5, "avg5");
        QTEST(r.runner[1].avgAll, "avgAll");
    }

    void rankingsAndMarks()
    {
        const Files files(oneRace(raceOf({
            runnerScoring({95, 95, 95, 130, 130}), // 1: avg3 95, avg5 109, overall 100
            runnerScoring({100, 101, 0}),          // 2: 100.5 gives 100
            runnerScoring({0, 0, 0, 0, 0}),        // 3: no value anywhere
            Runner{.runs = {steeplechase(), steeplechase()}}, // 4: steeplechases count as nothing
            runnerScoring({100, 100, 101}),        // 5: 100.33 gives 100: ties with 2, and 2 is lower
            Runner{.runs = {scoring(110), steeplechase(), steeplechase()}}, // 6: 110 everywhere
            runnerScoring({120, 90, 90, 120, 120}), // 7: avg3 100, avg5 108, overall 109
        })));
        const Result r = files.predict(1);
        QCOMPARE(r.runners, 7);
        QCOMPARE(places(r.av1, 6), (QList<int>{7, 6, 2, 5, 1, 0}));
        QCOMPARE(places(r.av2, 6), (QList<int>{6, 2, 5, 7, 1, 0}));
        QCOMPARE(places(r.av3, 6), (QList<int>{6, 1, 7, 2, 5, 0}));
        QCOMPARE(places(r.av4, 6), (QList<int>{6, 7, 1, 2, 5, 0}));
        // Five runners have a value: places 6 to 8 stay empty, no runner is placed twice.
        QCOMPARE(places(r.recommended, 8), (QList<int>{6, 2, 5, 7, 1, 0, 0, 0}));
        QCOMPARE(places(files.recommended(1), 8), (QList<int>{6, 2, 5, 7, 1, 0, 0, 0}));
        const QStringList marks{u8("△"), u8("○"), QString(), QString(), u8("▲"), u8("◎"), u8("△")};
        for (int n = 1; n <= 7; ++n)
            QCOMPARE(r.mark[std::size_t(n)], marks[n - 1]);
        for (int n = 8; n <= 18; ++n)
            QCOMPARE(r.mark[std::size_t(n)], QString());
        QCOMPARE(r.runner[4].run[1].text, u8("障害"));
        QCOMPARE(r.runner[4].avg3, 0);
    }

    void marksOfEightPlaces()
    {
        std::vector<Runner> field;
        for (int s : {90, 95, 97, 100, 101, 102, 104, 110, 120})
            field.push_back(runnerScoring({s}));
        const Files files(oneRace(raceOf(field)));
        const Result r = files.predict(1);
        QCOMPARE(places(r.recommended, 8), (QList<int>{9, 8, 7, 6, 5, 4, 3, 2}));
        QCOMPARE(places(files.recommended(1), 8), (QList<int>{9, 8, 7, 6, 5, 4, 3, 2}));
        const QStringList expected{QString(), u8("Ｘ"), u8("Ｘ"), u8("Ｘ"), u8("△"), u8("△"), u8("▲"), u8("○"), u8("◎")};
        for (int n = 1; n <= 9; ++n) {
            QCOMPARE(r.mark[std::size_t(n)], expected[n - 1]);
            QCOMPARE(prediction::markOfPlace(10 - n), expected[n - 1]); // runner n holds place 10 - n
        }
        QCOMPARE(prediction::markOfPlace(0), QString());
        QCOMPARE(prediction::markOfPlace(9), QString());
    }

    // A value above 190 is no value in every ranking; 190 itself still counts.
    void cap_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("190") << 190 << QList<int>{1, 2, 0};
        QTest::newRow("191") << 191 << QList<int>{2, 0, 0};
        QTest::newRow("200") << 200 << QList<int>{2, 0, 0};
    }
    void cap()
    {
        QFETCH(int, score);
        QFETCH(QList<int>, order);
        const Files files(oneRace(raceOf({runnerScoring({score, score, score}), runnerScoring({100})})));
        const Result r = files.predict(1);
        QCOMPARE(r.runner[1].run[1].score, score);
        QCOMPARE(r.runner[1].avg3, score);
        QCOMPARE(places(r.av1, 3), order);
        QCOMPARE(places(r.av2, 3), order);
        QCOMPARE(places(r.av3, 3), order);
        QCOMPARE(places(r.av4, 3), order);
        QCOMPARE(places(files.recommended(1), 3), order);
        QCOMPARE(r.mark[1], order[0] == 1 ? u8("◎") : QString());
    }

    // Runner 2's record is the last of the file and is cut inside its first run.
    void horseFileEndsInsideRun_data()
    {
        QTest::addColumn<int>("lastByte"); // offset in the run of the file's last byte
        QTest::addColumn<int>("score");
        QTest::newRow("before the time") << horse::RunTime.pos - 1 << 0;
        QTest::newRow("inside the body weight") << horse::RunBodyWeight.pos + 1 << 0;
        QTest::newRow("right after the body weight") << horse::RunBodyWeight.pos + 2 << 97;
    }
    void horseFileEndsInsideRun()
    {
        QFETCH(int, lastByte);
        const RaceDay day = oneRace(raceOf({runnerScoring({100, 101}), runnerScoring({97, 97, 97})}));
        const QByteArray whole = horseFile(day);
        const Files files(day, whole.left(horse::runBase(1, 1) + lastByte));
        const Result r = files.predict(1);
        QCOMPARE(r.runner[1].run[1].score, 100);
        QCOMPARE(r.runner[1].avg3, 100);
        QTEST(r.runner[2].run[1].score, "score");
        for (int k = 2; k <= 5; ++k)
            QCOMPARE(r.runner[2].run[std::size_t(k)].score, 0);
        QFETCH(int, score);
        QCOMPARE(places(files.recommended(1), 3), score ? (QList<int>{1, 2, 0}) : (QList<int>{1, 0, 0}));
    }

    // Races are found by field size: the runners of race 2 follow the 3 of race 1 in the horse file.
    void laterRaceAndBadRaces()
    {
        RaceDay day;
        day.races = {raceOf({runnerScoring({90}), runnerScoring({95}), runnerScoring({100})}),
                     raceOf({runnerScoring({120}), runnerScoring({110})})};
        const Files files(day);
        const Result r = files.predict(2);
        QCOMPARE(r.runners, 2);
        QCOMPARE(r.runner[1].run[1].score, 120);
        QCOMPARE(r.runner[2].run[1].score, 110);
        QCOMPARE(r.runner[3].run[1].score, 0);
        QCOMPARE(places(r.recommended, 3), (QList<int>{1, 2, 0}));
        QCOMPARE(places(files.recommended(2), 3), (QList<int>{1, 2, 0}));

        for (int race : {0, 3, 13}) {
            const Result none = files.predict(race);
            QCOMPARE(none.runners, 0);
            QCOMPARE(places(none.recommended, 8), QList<int>(8, 0));
            QCOMPARE(places(files.recommended(race), 8), QList<int>(8, 0));
        }
    }
};

// Creates a QCoreApplication, so the tests run without a display; the colours they compare are
// plain QColor values and need no window system.
QTEST_GUILESS_MAIN(TstPrediction)
#include "tst_prediction.moc"

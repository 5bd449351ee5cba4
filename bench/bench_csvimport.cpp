// Importing CSV at the size of the public results dataset: 35 seasons from 1986 (about 1.6 million
// runner rows and their wide payouts) written by a generator of its own, imported into an empty data
// root by the core; then a later week (about 3,500 rows) onto that store, and the backtest over the
// filed seasons as `turfscan-cli backtest --json`. Prints wall time and peak memory; asserts nothing.
//   bench_csvimport [SEASONS] [WORK_DIR]   (default 35 seasons, a temporary folder)
#include "csv/in/csvimport.h"
#include "platform/datatree.h"
#include "model/season.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using namespace ts;

namespace {

long peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

constexpr int FirstYear = 1986;
constexpr int Courses[] = {5, 6, 8, 9}; // two meetings each weekend at two pairs of racecourses

QByteArray num(long long v, int width = 0)
{
    QByteArray s = QByteArray::number(v);
    return width > 0 ? s.rightJustified(width, '0') : s;
}

QByteArray kana(long long id)
{
    static const char* const k[] = {"ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ"};
    QByteArray s;
    for (const char c : QByteArray::number(id))
        s += k[c - '0'];
    return s;
}

quint32 mix(quint32 x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    return x ^ (x >> 16);
}

struct Writer {
    QFile results, payouts;
    long long rows = 0;
    void open(const QString& dir, const QString& stem)
    {
        results.setFileName(dir + u"/" + stem + u"_result.csv");
        payouts.setFileName(dir + u"/" + stem + u"_odds.csv");
        results.open(QIODevice::WriteOnly);
        payouts.open(QIODevice::WriteOnly);
        results.write("race_id,レース日付,レース名,競争条件,リステッド・重賞競走,芝・ダート区分,右左回り・直線区分,距離(m),"
                      "天候,馬場状態1,着順,枠番,馬番,馬名,性別,馬齢,斤量,騎手,調教師,タイム,通過,上り,単勝,人気,馬体重,"
                      "場体重増減,馬主,horse_id\n");
        payouts.write("race_id,単勝1_馬番,単勝1_オッズ,複勝1_馬番,複勝1_オッズ,複勝2_馬番,複勝2_オッズ,複勝3_馬番,複勝3_オッズ,"
                      "枠連1_組合せ1,枠連1_組合せ2,枠連1_オッズ,馬連1_組合せ1,馬連1_組合せ2,馬連1_オッズ\n");
    }
    // One race day: twelve races of 10 to 18 runners.
    void day(int dayIndex, int year, const QDate& date, int course, int kai, int nithi, int races = 12, int fieldBoost = 0)
    {
        QByteArray out, pays;
        for (int r = 1; r <= races; ++r) {
            const quint32 seed = mix(quint32(dayIndex * 13 + r));
            const int n = std::min(18, 10 + int(seed % 9) + fieldBoost);
            const bool turf = seed % 2 == 0;
            const int distance = turf ? 1200 + 200 * int(seed / 7 % 8) : 1000 + 200 * int(seed / 7 % 5);
            const QByteArray id = num(year, 4) + num(course, 2) + num(kai, 2) + num(nithi, 2) + num(r, 2);
            const char* const conditions[] = {"3歳未勝利", "3歳新馬", "3歳以上1勝クラス", "3歳以上2勝クラス", "3歳以上3勝クラス", "3歳以上オープン"};
            const QByteArray cond = conditions[seed / 11 % 6];
            const QByteArray grade = r == 11 && seed % 5 == 0 ? "G3" : "";
            int winner = 0, second = 0, third = 0;
            for (int k = 1; k <= n; ++k) {
                const int place = int((quint32(k - 1) + seed) % quint32(n)) + 1;
                if (place <= 3)
                    (place == 1 ? winner : place == 2 ? second : third) = k;
                const long long horse = (dayIndex * 7LL + r * 131 + k * 977) % 12000 + 4000LL * (dayIndex / 288);
                const int t = (turf ? 570 : 600) * distance / 1000 + place * 2 + int(mix(quint32(horse)) % 9);
                out += id + ',' + date.toString(u"yyyy-MM-dd").toLatin1() + ',' + cond + ',' + cond + ',' + grade + ','
                     + (turf ? "芝" : "ダート") + ',' + (course == 5 ? "左" : "右") + ',' + num(distance) + ",晴,良,"
                     + num(place) + ',' + num((k + 1) / 2 > 8 ? 8 : (k + 1) / 2) + ',' + num(k) + ',' + kana(horse) + ','
                     + (horse % 3 == 0 ? "牝" : "牡") + ',' + num(3 + horse % 3) + ",56.0,[東]騎手　" + kana(seed % 150 + k)
                     + ",[西]調教　" + kana(horse % 200) + ',' + num(t / 600) + ':' + num(t % 600 / 10, 2) + '.' + num(t % 10)
                     + ',' + num(place) + '-' + num(place) + ",3" + num(4 + place % 5) + '.' + num(place % 10) + ','
                     + num(1 + k % 30) + '.' + num(k % 10) + ',' + num((quint32(k + 2) + seed / 3) % quint32(n) + 1) + ',' + num(440 + horse % 60)
                     + ",+2,テスト商事," + num(horse) + '\n';
                ++rows;
            }
            pays += id + ',' + num(winner) + ",340," + num(winner) + ",150," + num(second) + ",210," + num(third) + ",300,"
                  + num(std::min((winner + 1) / 2, 8)) + ',' + num(std::min((second + 1) / 2, 8)) + ",890," + num(std::min(winner, second))
                  + ',' + num(std::max(winner, second)) + ",1230\n";
        }
        results.write(out);
        payouts.write(pays);
    }
};

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seasons = argc > 1 ? std::atoi(argv[1]) : 35;
    QTemporaryDir temp;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    const QString rootDir = work + u"/root/";
    for (const char* sub : {"lzh", "開催場", "成績"})
        QDir().mkpath(rootDir + QString::fromUtf8(sub));
    // The backtest reads standard times: those of the simulated seasons.
    model::writeBytes(rootDir + QString::fromUtf8("基準Ｔ.yes"), model::standardTimeFile(model::realisticStandardTimes()));

    QElapsedTimer t;
    t.start();
    Writer all;
    all.open(work, u"seasons"_qs);
    int dayIndex = 0;
    std::array<int, 11> held{}; // days held per racecourse this year
    for (int y = 0; y < seasons; ++y) {
        held.fill(0);
        for (int week = 0; week < 36; ++week) {
            for (int d = 0; d < 2; ++d) {
                const QDate date = QDate(FirstYear + y, 1, 5).addDays(week * 10 + d);
                for (int c = 0; c < 4; ++c) {
                    const int course = Courses[c];
                    const int count = held[std::size_t(course)]++;
                    all.day(dayIndex++, FirstYear + y, date, course, 1 + count / 9, count % 9 + 1);
                }
            }
        }
    }
    all.results.close();
    all.payouts.close();
    std::printf("generated %d seasons: %d days, %lld rows in %.1f s (%lld MB of CSV)\n", seasons, dayIndex, all.rows,
                seconds(t), (all.results.size() + all.payouts.size()) >> 20);

    root::set(rootDir);
    t.restart();
    // The time of each stage: reading into the store, writing the day files.
    QString stage;
    double stageStart = 0;
    csvin::Options stages;
    stages.progress = [&](const QString& now, int) {
        if (now != stage) {
            if (!stage.isEmpty())
                std::printf("  %s: %.1f s\n", qPrintable(stage), seconds(t) - stageStart);
            stage = now;
            stageStart = seconds(t);
        }
        return true;
    };
    csvin::Summary s = csvin::importFiles({all.results.fileName(), all.payouts.fileName()}, stages);
    std::printf("  %s: %.1f s\n", qPrintable(stage), seconds(t) - stageStart);
    std::printf("import of %d seasons: %.1f s, peak memory %ld MB; days new %d, races %d, rows %d, problems %lld%s%s\n",
                seasons, seconds(t), peakMb(), s.daysNew, s.races, s.rows, qsizetype(s.problems.size()),
                s.error.isEmpty() ? "" : ", error: ", qPrintable(s.error));

    // A later week: about 3,500 rows at four racecourses on two days (the days after the last).
    Writer week;
    week.open(work, u"week"_qs);
    const QDate next = QDate(FirstYear + seasons - 1, 12, 27);
    for (int d = 0; d < 2; ++d)
        for (int c = 0; c < 4; ++c) {
            const int course = Courses[c];
            week.day(dayIndex++, FirstYear + seasons - 1, next.addDays(d), course, 9, 1 + d, 12, 8);
        }
    // The rows of a week of the dataset: runners of the races of both days, half of them again as
    // entries for the following weekend.
    for (int d = 0; d < 2; ++d)
        for (int c = 0; c < 4; ++c)
            week.day(dayIndex++, FirstYear + seasons - 1, next.addDays(2 + d), Courses[c], 9, 3 + d, 12, 8);
    week.results.close();
    week.payouts.close();
    t.restart();
    s = csvin::importFiles({week.results.fileName(), week.payouts.fileName()}, {});
    std::printf("a later week of %lld rows onto the store: %.2f s; days new %d, rebuilt %d\n", week.rows, seconds(t),
                s.daysNew, s.daysRebuilt);
    t.restart();
    s = csvin::importFiles({week.results.fileName(), week.payouts.fileName()}, {});
    std::printf("the same week again: %.2f s; days new %d, rebuilt %d\n", seconds(t), s.daysNew, s.daysRebuilt);

    QProcess p;
    t.restart();
    p.start(QCoreApplication::applicationDirPath() + u"/turfscan-cli", {u"backtest"_qs, u"--root"_qs, rootDir, u"--json"_qs});
    p.waitForFinished(-1);
    std::printf("backtest over the filed seasons (turfscan-cli backtest --json): %.1f s, exit %d\n", seconds(t), p.exitCode());
    std::printf("peak memory of the benchmark: %ld MB\n", peakMb());
    return 0;
}

// Importing CSV at the size of the public results dataset: the 35 seasons from 1986 that sampledata
// writes (about 1.7 million runner rows and their wide payouts), imported into an empty data root by
// the core, beside pandas importing the same two files into SQLite (read_csv and to_sql, the
// notebook's way) as a child of this process; then a later week (about 3,500 rows) onto that store,
// and the backtest over the filed seasons as `turfscan-cli backtest --json`, beside reading its
// files with four threads. Prints wall time, processor time and peak memory; asserts nothing.
//   bench_csvimport [SEASONS | CSV_DIR] [WORK_DIR]
// SEASONS (default 35) has sampledata write the files into WORK_DIR (default a temporary folder);
// CSV_DIR is a folder of race_result.csv and odds.csv written before.
#include "csv/in/csvimport.h"
#include "csv/in/runstore.h"
#include "platform/datatree.h"
#include "model/season.h"

#include "peers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using namespace ts;

namespace {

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
                      "場体重増減,馬主\n");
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
                     + ",+2,テスト商事\n";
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
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is there
    const QString bin = QCoreApplication::applicationDirPath();
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"35"_qs;
    QTemporaryDir temp;
    const QString work = argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath() : temp.path();
    QString csvDir = first;
    QElapsedTimer t;
    t.start();
    if (QFileInfo(first).isDir()) {
        csvDir = QFileInfo(first).absoluteFilePath();
    } else {
        csvDir = work + u"/csv";
        const bench::Usage g = bench::runChild(bin + u"/sampledata", {u"--out"_qs, csvDir, u"--seasons"_qs, first,
                                                                     u"--first-year"_qs, QString::number(FirstYear), u"--csv"_qs});
        if (g.exit != 0) {
            std::fprintf(stderr, "sampledata could not write %s seasons\n", qPrintable(first));
            return 1;
        }
        std::printf("sampledata wrote %s seasons in %.1f s\n", qPrintable(first), seconds(t));
    }
    const QString results = csvDir + u"/race_result.csv", payouts = csvDir + u"/odds.csv";
    std::printf("%lld MB of CSV in %s\n", (QFileInfo(results).size() + QFileInfo(payouts).size()) >> 20,
                qPrintable(csvDir));

    const QString rootDir = work + u"/root/";
    QDir(rootDir).removeRecursively();
    for (const char* sub : {"lzh", "開催場", "成績"})
        QDir().mkpath(rootDir + QString::fromUtf8(sub));
    // The backtest reads standard times: those of the simulated seasons.
    model::writeBytes(rootDir + QString::fromUtf8("基準Ｔ.yes"), model::standardTimeFile(model::realisticStandardTimes()));

    root::set(rootDir);
    t.restart();
    const double cpuStart = bench::ownCpuSeconds();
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
    csvin::Summary s = csvin::importFiles({results, payouts}, stages);
    const double ours = seconds(t);
    std::printf("  %s: %.1f s\n", qPrintable(stage), ours - stageStart);
    std::printf("import: %.1f s, %.1f s processor, peak memory %ld MB; days new %d, races %d, rows %d, problems %lld%s%s\n",
                ours, bench::ownCpuSeconds() - cpuStart, bench::ownPeakKb() / 1024, s.daysNew, s.races, s.rows, qsizetype(s.problems.size()),
                s.error.isEmpty() ? "" : ", error: ", qPrintable(s.error));

    if (const QString python = bench::pandasPython(); python.isEmpty()) {
        std::printf("pandas: not installed (Debian's python3-pandas), no ratio\n");
    } else {
        const QString store = work + u"/pandas.sqlite";
        QFile::remove(store);
        const bench::Usage p = bench::runChild(python, {QStringLiteral(TS_SOURCE_DIR "/bench/peer_pandas.py"), results, payouts, store});
        QFile::remove(store);
        if (p.exit == 0)
            std::printf("pandas read_csv and to_sql into SQLite: %.1f s, %.1f s processor, peak memory %ld MB; "
                        "the import takes %.2f times its time\n",
                        p.wall, p.cpu, p.peakMb, ours / p.wall);
        else
            std::printf("pandas failed (exit %d)\n", p.exit);
    }

    // A later week: about 3,500 rows at four racecourses on the first days of the next season, its
    // horses known by name as the seasons' are (no horse_id column).
    Writer week;
    week.open(work, u"week"_qs);
    int lastYear = FirstYear;
    {
        csvin::RunStore store;
        if (store.open(rootDir))
            lastYear = std::max(lastYear, store.latestDate() / 10000);
    }
    const int nextYear = lastYear + 1;
    const QDate next = QDate(nextYear, 1, 5);
    int dayIndex = 1 << 20; // horses and fields of their own
    for (int d = 0; d < 2; ++d)
        for (int c = 0; c < 4; ++c)
            week.day(dayIndex++, nextYear, next.addDays(d), Courses[c], 1, 1 + d, 12, 8);
    // The rows of a week of the dataset: runners of the races of both days, half of them again as
    // entries for the following weekend.
    for (int d = 0; d < 2; ++d)
        for (int c = 0; c < 4; ++c)
            week.day(dayIndex++, nextYear, next.addDays(2 + d), Courses[c], 1, 3 + d, 12, 8);
    week.results.close();
    week.payouts.close();
    t.restart();
    s = csvin::importFiles({week.results.fileName(), week.payouts.fileName()}, {});
    std::printf("a later week of %lld rows onto the store: %.2f s; days new %d, rebuilt %d%s%s\n", week.rows, seconds(t),
                s.daysNew, s.daysRebuilt, s.error.isEmpty() ? "" : ", error: ", qPrintable(s.error));
    t.restart();
    s = csvin::importFiles({week.results.fileName(), week.payouts.fileName()}, {});
    std::printf("the same week again: %.2f s; days new %d, rebuilt %d\n", seconds(t), s.daysNew, s.daysRebuilt);

    const bench::Usage b = bench::runChild(bin + u"/turfscan-cli", {u"backtest"_qs, u"--root"_qs, rootDir, u"--json"_qs},
                                           work + u"/backtest.json");
    const QStringList dayFiles = bench::filesUnder({rootDir + QString::fromUtf8("開催場"), rootDir + QString::fromUtf8("成績")});
    t.restart();
    const qint64 bytes = bench::readAll(dayFiles, 4);
    const double read = seconds(t);
    std::printf("backtest over the filed seasons (turfscan-cli backtest --json): %.2f s, %.1f s processor, peak memory "
                "%ld MB, exit %d; reading its %lld files (%lld MB) with four threads: %.2f s, %.2f times that\n",
                b.wall, b.cpu, b.peakMb, b.exit, qsizetype(dayFiles.size()), bytes >> 20, read, b.wall / read);
    std::printf("peak memory of the benchmark: %ld MB\n", bench::ownPeakKb() / 1024);
    return 0;
}

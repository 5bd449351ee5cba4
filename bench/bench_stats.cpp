// The statistics of every runner over a data root: the first pass over the tree (the cache removed),
// the pass that reads the cache back, and the backtest over the same days for scale; then each of a
// few keys counted from the facts with and without the bootstrap of the returns, and one
// `turfscan-cli stats --by jockey` as a user starts it, with the cache in place. Prints figures
// (medians of three where it says so) and the peak memory.
//   bench_stats [DATA_ROOT]   a filed root (35 seasons: sampledata --seasons 35 --first-year 1986, or
//                             their CSV imported); else one season is written
#include "analysis/backtest/backtest.h"
#include "analysis/stats/stats.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "model/seasons.h"

#include "peers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace ts;

namespace {

template <class F> double median3(F f)
{
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(t.begin(), t.end());
    return t[1];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QString rootDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (rootDir.isEmpty()) {
        rootDir = scratch.path() + u"/root";
        QString error;
        std::printf("writing one season into %s\n", qPrintable(rootDir));
        if (!model::writeSeasons(rootDir, {.seasons = 1}, nullptr, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    if (!root::set(rootDir)) {
        std::fprintf(stderr, "not a data root: %s\n", qPrintable(rootDir));
        return 1;
    }
    const QString cache = root::dir() + u8(stats::CacheName);

    // The first pass: every day read from its files (the files themselves in the system's cache
    // after a first read).
    stats::Facts facts;
    QFile::remove(cache);
    stats::load(facts); // brings the day files into the system's cache, writes the cache
    QFile::remove(cache);
    QElapsedTimer t;
    t.start();
    double cpu = bench::ownCpuSeconds();
    if (stats::load(facts) != stats::LoadResult::Loaded) {
        std::fprintf(stderr, "the reference files cannot be opened\n");
        return 1;
    }
    const double first = double(t.nsecsElapsed()) / 1e9;
    std::printf("first pass: %zu days, %zu races, %zu runners (%d without a place): %.2f s, %.2f s CPU; cache %lld MB\n",
                facts.days.size(), facts.races.size(), facts.runners.size(), facts.unplaced, first, bench::ownCpuSeconds() - cpu,
                QFile(cache).size() >> 20);
    const double cached = median3([&] { stats::load(facts); });
    std::printf("load with the cache (median of 3): %.3f s (%d days read again)\n", cached, facts.daysRead);
    {
        FileTable files;
        backtest::Report report;
        backtest::Options options;
        t.restart();
        backtest::run(files, options, report);
        std::printf("backtest over the same days, with its intervals: %.2f s (%d races)\n", double(t.nsecsElapsed()) / 1e9,
                    report.total.races);
    }

    std::printf("\n%-24s %8s %12s %12s %10s\n", "--by", "groups", "no intervals", "intervals", "CPU");
    const std::vector<std::vector<stats::Key>> keys = {
        {stats::Key::Jockey},   {stats::Key::Sire},     {stats::Key::Frame},
        {stats::Key::Interval}, {stats::Key::Surface},  {stats::Key::CourseDistance},
        {stats::Key::Frame, stats::Key::Surface},
    };
    for (const auto& by : keys) {
        stats::Query q;
        q.by = by;
        q.intervals = false;
        stats::Table table;
        const double plain = median3([&] { table = stats::compute(facts, q, {}); });
        q.intervals = true;
        cpu = bench::ownCpuSeconds();
        t.restart();
        table = stats::compute(facts, q, {});
        const double with = double(t.nsecsElapsed()) / 1e9;
        QStringList names;
        for (const stats::Key k : by)
            names << stats::keyName(k);
        std::printf("%-24s %8zu %10.3f s %10.3f s %8.2f s\n", qPrintable(names.join(u',')), table.groups.size(), plain, with,
                    bench::ownCpuSeconds() - cpu);
    }

    std::printf("\nturfscan-cli stats --by jockey (cache in place, median of 3): ");
    const QString cli = QCoreApplication::applicationDirPath() + u"/turfscan-cli";
    const double wall = median3([&] {
        QProcess p;
        p.start(cli, {u"stats"_s, u"--root"_s, rootDir, u"--by"_s, u"jockey"_s, u"--json"_s});
        p.waitForFinished(-1);
    });
    std::printf("%.2f s\n", wall);
    std::printf("peak memory of this process: %ld MB\n", bench::ownPeakKb() / 1024);
    return 0;
}

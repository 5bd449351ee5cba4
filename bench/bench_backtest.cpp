// The backtest over three simulated seasons: races counted per second by the core run (the board's
// prediction of every race plus the counting) with the core's workers, the processor time of all
// its threads, and the same run confined to one processor, as one thread counts; the peak memory
// after one season and after all three (the days are streamed, so it must not grow with them); a
// breakdown run; `turfscan-cli backtest --json` as a user starts it; and, for scale, the time of
// reading the root's day files through with four threads from the file cache, in turn with the
// command. Prints figures.
//   bench_backtest [DATA_ROOT]   a root of three seasons (sampledata --seasons 3); else one is written
#include "analysis/backtest/backtest.h"
#include "datastore/era.h"
#include "platform/datatree.h"
#include "model/seasons.h"

#include "peers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ts;

namespace {

struct Timing {
    double wall = 0, cpu = 0; // seconds
};

// The medians of `runs` core runs; the last report in *report.
Timing coreRun(const backtest::Options& options, int runs, backtest::Report* report)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        FileTable files;
        QElapsedTimer t;
        t.start();
        const double cpuStart = bench::ownCpuSeconds();
        if (backtest::run(files, options, *report) != openday::ReferenceResult::Opened) {
            std::fprintf(stderr, "the data root lacks a reference file\n");
            std::exit(1);
        }
        wall.push_back(double(t.nsecsElapsed()) / 1e9);
        cpu.push_back(bench::ownCpuSeconds() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    QString rootDir = app.arguments().value(1);
    if (!rootDir.isEmpty())
        rootDir = QFileInfo(rootDir).absoluteFilePath(); // the data root becomes the working directory
    if (rootDir.isEmpty()) {
        QString error;
        rootDir = scratch.path() + u"/seasons";
        QElapsedTimer t;
        t.start();
        if (!scratch.isValid() || !model::writeSeasons(rootDir, {3, 1996, false}, nullptr, &error)) {
            std::fprintf(stderr, "could not write three seasons: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("three seasons written in %.1f s\n", double(t.elapsed()) / 1e3);
    }
    if (!root::set(rootDir)) {
        std::fprintf(stderr, "could not use the data root %s\n", qPrintable(rootDir));
        return 1;
    }

    const long before = bench::ownPeakKb();
    backtest::Report report;
    backtest::Options firstSeason;
    firstSeason.filter.to = era::dateKey(u"961231"_qs);
    coreRun(firstSeason, 1, &report);
    const int firstDays = report.total.days;
    const long afterFirst = bench::ownPeakKb();

    constexpr int Runs = 5;
    backtest::Options noIntervals;
    noIntervals.intervals = false;
    // Without and with the intervals in turn, so that a change of the machine's load meets both.
    std::vector<double> without, with;
    for (int i = 0; i < Runs; ++i) {
        without.push_back(coreRun(noIntervals, 1, &report).wall);
        with.push_back(coreRun({}, 1, &report).wall);
    }
    std::sort(without.begin(), without.end());
    std::sort(with.begin(), with.end());
    const Timing median = coreRun({}, Runs, &report);
    const long afterAll = bench::ownPeakKb();
    std::printf("backtest core over %d days, %d races (%zu skipped), median of %d runs: %.0f ms, %.0f races/s\n",
                report.total.days, report.total.races, report.skipped.size(), Runs, median.wall * 1e3,
                report.total.races / median.wall);
    std::printf("  runs in turn without and with the intervals: %.0f ms and %.0f ms, %.2f times (%d bootstrap resamples)\n",
                without[Runs / 2] * 1e3, with[Runs / 2] * 1e3, with[Runs / 2] / without[Runs / 2], backtest::Resamples);
    std::printf("  processor time of all threads: %.0f ms, %.0f races per processor second\n", median.cpu * 1e3,
                report.total.races / median.cpu);
    // Threads inherit the processors of the thread that starts them: the workers take turns on one.
    cpu_set_t all;
    if (sched_getaffinity(0, sizeof all, &all) == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &all)) {
                CPU_SET(c, &one);
                break;
            }
        if (sched_setaffinity(0, sizeof one, &one) == 0) {
            const Timing single = coreRun({}, Runs, &report);
            sched_setaffinity(0, sizeof all, &all);
            std::printf("  on one processor: %.0f ms, %.0f races/s\n", single.wall * 1e3,
                        report.total.races / single.wall);
        }
    }
    std::printf("  peak memory: %ld KB before, %ld KB after %d days, %ld KB after %d days\n", before, afterFirst,
                firstDays, afterAll, report.total.days);

    backtest::Options byCourse;
    byCourse.by = backtest::Key::Course;
    const Timing grouped = coreRun(byCourse, Runs, &report);
    std::printf("  --by course: %.0f ms, %zu groups\n", grouped.wall * 1e3, report.groups.size());

    // The command as a user starts it and the read of its files in turn, three times each, so that a
    // change of the machine's load meets both; the medians.
    const QStringList dayFiles = bench::filesUnder({rootDir + QString::fromUtf8("/開催場"), rootDir + QString::fromUtf8("/成績")});
    std::vector<double> clis, reads;
    qint64 bytes = 0;
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(TS_BIN_DIR "/turfscan-cli"),
                {QStringLiteral("backtest"), QStringLiteral("--root"), rootDir, QStringLiteral("--json")});
        ok = p.waitForFinished(120000) && p.exitCode() == 0 && ok;
        clis.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        bytes = bench::readAll(dayFiles, 4);
        reads.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    std::sort(clis.begin(), clis.end());
    std::sort(reads.begin(), reads.end());
    const double cli = clis[1];
    std::printf("  turfscan-cli backtest --json: %.0f ms wall (median of 3)%s\n", cli * 1e3, ok ? "" : " (failed)");
    std::printf("  reading the %lld day files (%lld MB) with four threads: %.0f ms; the core run takes %.2f times that, "
                "the command %.2f times\n",
                qsizetype(dayFiles.size()), bytes >> 20, reads[1] * 1e3, median.wall / reads[1], cli / reads[1]);
    return ok ? 0 : 1;
}

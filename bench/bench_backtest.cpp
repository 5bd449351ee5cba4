// The backtest over the demo data root: races counted per second by the core run (the board's
// loading and prediction of every race plus the counting), and one `turfscan-cli backtest --json`
// run as a user starts it. Prints figures.
#include "analysis/backtest.h"
#include "platform/datatree.h"
#include "support/demodata.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ts;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir demo;
    QString error;
    if (!demo.isValid() || !fixture::writeDemoRoot(demo.path(), fixture::DefaultSeed, &error)) {
        std::fprintf(stderr, "could not write the demo root: %s\n", qPrintable(error));
        return 1;
    }
    if (!root::set(demo.path())) {
        std::fprintf(stderr, "could not use the demo root\n");
        return 1;
    }

    constexpr int Iterations = 20;
    std::vector<double> seconds;
    backtest::Report report;
    for (int i = 0; i < Iterations; ++i) {
        FileTable files;
        QElapsedTimer t;
        t.start();
        if (backtest::run(files, {}, report) != openday::ReferenceResult::Opened) {
            std::fprintf(stderr, "the demo root lacks a reference file\n");
            return 1;
        }
        seconds.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("backtest over the demo root: %d days, %d races (%zu skipped), %d runs\n", report.days,
                report.races, report.skipped.size(), Iterations);
    std::printf("  core run: median %.1f ms, %.0f races/s (best %.0f races/s)\n", median * 1e3,
                report.races / median, report.races / seconds.front());

    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TS_BIN_DIR "/turfscan-cli"),
            {QStringLiteral("backtest"), QStringLiteral("--root"), demo.path(), QStringLiteral("--json")});
    const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
    const double cli = double(t.nsecsElapsed()) / 1e9;
    std::printf("  turfscan-cli backtest --json: %.1f ms, %.0f races/s%s\n", cli * 1e3, report.races / cli,
                ok ? "" : " (failed)");
    return ok ? 0 : 1;
}

// The backtest window over three simulated seasons, as a user runs it: the wall time from 実行 to
// the figures shown, and the longest the window's thread went without handling its events (a
// timer asks every 10 ms), which is how long the window seemed frozen. Prints figures.
//   bench_backtestwindow [DATA_ROOT]   a root of three seasons (sampledata --seasons 3); else one is written
#include "analysis/ui/backtestwindow.h"
#include "platform/datatree.h"
#include "platform/ui/fonts.h"
#include "model/seasons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace ts;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::installFontSubstitutions();
    QTemporaryDir scratch;
    QString rootDir = app.arguments().value(1);
    if (!rootDir.isEmpty())
        rootDir = QFileInfo(rootDir).absoluteFilePath();
    if (rootDir.isEmpty()) {
        rootDir = scratch.path() + u"/root";
        std::printf("writing three seasons into %s\n", qPrintable(rootDir));
        QString error;
        if (!model::writeSeasons(rootDir, {.seasons = 3}, nullptr, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    root::set(rootDir);

    auto* w = new backtest::BacktestWindow;
    w->show();
    for (int round = 1; round <= 3; ++round) {
        QElapsedTimer sinceTick, wall;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        QEventLoop done;
        QObject::connect(w, &backtest::BacktestWindow::finished, &done, &QEventLoop::quit);
        wall.start();
        sinceTick.start();
        tick.start();
        w->start();
        done.exec();
        QApplication::processEvents(); // the charts drawn once
        longest = std::max(longest, sinceTick.elapsed());
        std::printf("run %d: %d days, %d races shown in %.2f s; the window's longest wait for its events %lld ms\n",
                    round, w->report().total.days, w->report().total.races, double(wall.nsecsElapsed()) / 1e9,
                    longest);
    }
    delete w;
    return 0;
}

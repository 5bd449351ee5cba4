// The window 条件別成績: by popularity over a season of demo data written for it (the quick demo's few
// days make thin groups), with the races of the favourites listed; and the pivot of frame and surface
// over the demo root, shaded. The renderer's data root is restored afterwards.
#include "tools/shots/shots.h"

#include "analysis/ui/statswindow.h"
#include "platform/datatree.h"
#include "model/seasons.h"

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

using namespace ts;

// The window's room on a laptop's screen, as the backtest window's shots take it: 1366×768 at 1×,
// 2560×1440 at 2×, less a title bar and a panel.
QSize laptopRoom()
{
    const qreal ratio = qApp->devicePixelRatio();
    const QSize screen = ratio >= 2 ? QSize(2560, 1440) : QSize(1366, 768);
    return QSize(int(screen.width() / ratio), int(screen.height() / ratio) - 64);
}

void runToTheEnd(stats::StatsWindow* w)
{
    w->resize(laptopRoom());
    w->show();
    w->start();
    while (w->isRunning())
        QTest::qWait(20);
}

const shots::Register table("StatsWindow", []() -> QWidget* {
    QTemporaryDir seasonRoot;
    QString error;
    if (!model::writeSeasons(seasonRoot.path() + u"/root", {.seasons = 1}, nullptr, &error)) {
        std::fprintf(stderr, "StatsWindow: %s\n", qPrintable(error));
        return nullptr;
    }
    const QString demoRoot = root::dir();
    root::set(seasonRoot.path() + u"/root");
    auto* w = new stats::StatsWindow;
    w->rowKey->setCurrentIndex(int(stats::Key::Popularity));
    w->whereKey->setCurrentIndex(1 + int(stats::Key::Surface));
    w->whereValue->setCurrentText(QString::fromUtf8("ダート"));
    runToTheEnd(w);
    w->showRacesOf(0);
    root::set(demoRoot);
    return w;
});

const shots::Register pivot("StatsWindow-pivot", []() -> QWidget* {
    auto* w = new stats::StatsWindow;
    w->rowKey->setCurrentIndex(int(stats::Key::Frame));
    w->columnKey->setCurrentIndex(1 + int(stats::Key::Surface));
    w->minRunners->setValue(10);
    runToTheEnd(w);
    return w;
});

} // namespace

// The standard-time window after deriving the table from a season of demo data, written for it into
// a folder of its own; the renderer's data root is restored afterwards.
#include "tools/shots/shots.h"

#include "analysis/ui/standardtimeswindow.h"
#include "platform/datatree.h"
#include "model/seasons.h"

#include <QSpinBox>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const ts::shots::Register standardTimes("StandardTimes", []() -> QWidget* {
    using namespace ts;
    QTemporaryDir seasonRoot;
    QString error;
    if (!model::writeSeasons(seasonRoot.path() + u"/root", {.seasons = 1}, nullptr, &error)) {
        std::fprintf(stderr, "StandardTimes: %s\n", qPrintable(error));
        return nullptr;
    }
    const QString demoRoot = root::dir();
    root::set(seasonRoot.path() + u"/root");
    auto* w = new standardtimes::StandardTimesWindow;
    w->show();
    w->derive();
    root::set(demoRoot);
    return w;
});

} // namespace

// Result details, recommended tickets and graph on a demo race with results and a large field.
#include "tools/shots/shots.h"

#include "analysis/raceview.h"
#include "analysis/ui/details.h"
#include "datastore/openday.h"
#include "datastore/results.h"

#include <QApplication>
#include <QFileInfo>

namespace {

// The first demo race of at least 16 runners whose results are filed.
std::optional<ts::RaceView> demoRace()
{
    using namespace ts;
    if (openday::openReferenceFiles(openFiles()) != openday::ReferenceResult::Opened)
        return std::nullopt;
    for (const QString& path : openday::filedCardFiles()) {
        const QFileInfo card(path);
        if (openday::openDay(openFiles(), card.path() + u'/', card.fileName()) != openday::DayResult::Opened)
            continue;
        for (int r = 1; raceSelectable(openFiles(), r); ++r) {
            if (!results::hasRace(openFiles().file(ResultsFileNo), r))
                continue;
            RaceView race = loadRace(openFiles(), r);
            if (race.runners >= 16)
                return race;
        }
    }
    return std::nullopt;
}

QWidget* shown(const char* name, void (*show)(const ts::RaceView&))
{
    const std::optional<ts::RaceView> race = demoRace();
    if (!race)
        return nullptr;
    show(*race);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

ts::shots::Register form10("Form10", [] { return shown("Form10", ts::details::showResults); });
ts::shots::Register form11("Form11", [] { return shown("Form11", ts::details::showGraph); });
ts::shots::Register form12("Form12", [] { return shown("Form12", ts::details::showTickets); });

} // namespace

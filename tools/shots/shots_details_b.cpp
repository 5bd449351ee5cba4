// Result details, recommended tickets and graph on a demo race with results and a large field;
// result details also on a race whose texts are wider than their labels.
#include "tools/shots/shots.h"

#include "analysis/raceview.h"
#include "datastore/openday.h"
#include "datastore/results.h"
#include "platform/datatree.h"
#include "shell/ui/windowflow.h"
#include "support/fixtureroot.h"
#include "support/ui/windows.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>

namespace {

// The first demo race of at least 16 runners whose results are filed.
std::optional<ts::RaceView> demoRace()
{
    using namespace ts;
    FileTable& files = shots::flow().files();
    if (openday::openReferenceFiles(files) != openday::ReferenceResult::Opened)
        return std::nullopt;
    for (const QString& path : openday::filedCardFiles()) {
        const QFileInfo card(path);
        if (openday::openDay(files, card.path() + u'/', card.fileName()) != openday::DayResult::Opened)
            continue;
        for (int r = 1; raceSelectable(files, r); ++r) {
            if (!results::hasRace(files.file(ResultsFileNo), r))
                continue;
            RaceView race = loadRace(files, r);
            if (race.runners >= 16)
                return race;
        }
    }
    return std::nullopt;
}

QWidget* shown(const char* name, void (ts::shell::WindowFlow::*show)(const ts::RaceView&))
{
    const std::optional<ts::RaceView> race = demoRace();
    if (!race)
        return nullptr;
    (ts::shots::flow().*show)(*race);
    return ts::fixture::topLevel(name);
}

// A race name padded to its 30 characters with full-width blanks, the longest class and a
// five-character jockey name, in a root of its own; the demo root is the data root again after.
QWidget* longTexts()
{
    using namespace ts;
    static std::unique_ptr<fixture::FixtureRoot> root; // holds the files the window was filled from
    const QString demo = root::dir();
    root = std::make_unique<fixture::FixtureRoot>();
    model::Race race;
    race.classCode = QStringLiteral("015");
    race.runners.resize(8);
    model::RaceResult result;
    result.name = QString::fromUtf8("夕月特別") + QString(26, QChar(0x3000));
    for (int n = 1; n <= 8; ++n) {
        model::ResultLine line;
        line.place = model::digitsOf(n, 2);
        line.popularity = model::digitsOf(n, 2);
        result.lines.push_back(line);
    }
    model::RaceDay day;
    day.races = {race};
    QWidget* shownWindow = nullptr;
    if (root->isValid() && root->fileDay(day, {result}) && root->openDay(shots::flow().files(), day)) {
        RaceView view = loadRace(shots::flow().files(), 1);
        view.runner[0].kishu = QString::fromUtf8("佐々木康之");
        shots::flow().showRaceResults(view);
        shownWindow = fixture::topLevel(QStringLiteral("Form10"));
    }
    root::set(demo);
    return shownWindow;
}

ts::shots::Register form10Long("Form10-long", longTexts);
ts::shots::Register form10("Form10", [] { return shown("Form10", &ts::shell::WindowFlow::showRaceResults); });
ts::shots::Register form11("Form11", [] { return shown("Form11", &ts::shell::WindowFlow::showGraph); });
ts::shots::Register form12("Form12", [] { return shown("Form12", &ts::shell::WindowFlow::showTickets); });

} // namespace

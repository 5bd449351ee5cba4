// Race-day card, horse details, past-run details and jockey/trainer details on a demo race day.
#include "tools/shots/shots.h"

#include "analysis/raceview.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "shell/ui/windowflow.h"
#include "support/ui/windows.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>

namespace {

using namespace ts;

// Opens the first filed demo day with `races` races (any count when 0).
bool openDemoDay(int races = 0)
{
    // The table belongs to the current shot's flow, so the day opened here is the one its windows
    // show after this returns.
    FileTable& files = shots::flow().files();
    if (openday::openReferenceFiles(files) != openday::ReferenceResult::Opened)
        return false;
    for (const QString& path : openday::filedCardFiles()) {
        const QFileInfo card(path);
        // A day that does not open is passed over, not treated as the end of the search.
        if (openday::openDay(files, card.path() + u'/', card.fileName()) != openday::DayResult::Opened)
            continue;
        // The card file holds one fixed-size record per race, so its size gives the count: 11
        // races are 11 * RecordSize bytes. The day that matches is left open.
        if (races == 0 || files.at(CardFileNo).size() == qint64(races) * card::RecordSize)
            return true;
    }
    return false;
}

// A runner of the open day whose five runs all score: the race and the runner.
std::optional<std::pair<RaceView, int>> experiencedRunner()
{
    if (!openDemoDay())
        return std::nullopt;
    const FileTable& files = shots::flow().files();
    // Race numbers start at 1, and the first one that cannot be selected ends the search; further
    // days are not tried.
    for (int r = 1; raceSelectable(files, r); ++r) {
        RaceView race = loadRace(files, r);
        for (int n = 1; n <= race.runners; ++n) {
            // Indexed by runner number directly. Element 0 of the runs is skipped, as the check
            // begins at run 1.
            const auto& runs = race.prediction.runner[std::size_t(n)].run;
            if (std::all_of(runs.begin() + 1, runs.end(), [](const prediction::RunCell& c) { return c.usable(); }))
                return std::pair{std::move(race), n};
        }
    }
    // No such runner on that day: the shots return null and the renderer goes on to the next.
    return std::nullopt;
}

using fixture::topLevel;

shots::Register form2("Form2", [] {
    // The cast gives both returns one type, which a lambda without a declared return type needs.
    if (!openDemoDay())
        return static_cast<QWidget*>(nullptr);
    // The flow opens the window itself, so it is looked up by name afterwards.
    shots::flow().showRaceCard();
    return topLevel("Form2");
});

shots::Register form2short("Form2-11races", [] {
    if (!openDemoDay(11))
        return static_cast<QWidget*>(nullptr);
    shots::flow().showRaceCard();
    return topLevel("Form2");
});

shots::Register form7("Form7", [] {
    const auto pick = experiencedRunner();
    if (!pick)
        return static_cast<QWidget*>(nullptr);
    shots::flow().showHorse(pick->first, pick->second);
    return topLevel("Form7");
});

shots::Register form7runs45("Form7-runs4and5", [] {
    const auto pick = experiencedRunner();
    if (!pick)
        return static_cast<QWidget*>(nullptr);
    shots::flow().showHorse(pick->first, pick->second);
    QWidget* w = topLevel("Form7");
    // Both buttons are clicked before the grab, so the picture shows the window as it is after the
    // two clicks.
    for (const char* b : {"Sou2", "Sou3"})
        w->findChild<QPushButton*>(QLatin1String(b))->click();
    return w;
});

shots::Register form18("Form18", [] {
    const auto pick = experiencedRunner();
    if (!pick)
        return static_cast<QWidget*>(nullptr);
    shots::flow().showPastRun(pick->first, pick->second, 2);
    return topLevel("Form18");
});

shots::Register form5jockey("Form5-jockey", [] {
    const auto pick = experiencedRunner();
    if (!pick)
        return static_cast<QWidget*>(nullptr);
    shots::flow().showPerson(pick->first, pick->second, false);
    return topLevel("Form5");
});

shots::Register form5trainer("Form5-trainer", [] {
    const auto pick = experiencedRunner();
    if (!pick)
        return static_cast<QWidget*>(nullptr);
    shots::flow().showPerson(pick->first, pick->second, true);
    return topLevel("Form5");
});

} // namespace

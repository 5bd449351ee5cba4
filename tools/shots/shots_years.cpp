// The sample day moved from 1996 to 2020, in a root of its own: the runner board, the race-day card,
// horse details (with past runs of 2020), past-run and result details of race 10 (4歳以上 3勝クラス
// as the year words it), so that the texts of the era are seen in their labels. The demo root is
// the data root again after each; the file sorts last, so the other shots run before these.
#include "tools/shots/shots.h"

#include "analysis/raceview.h"
#include "analysis/ui/form14.h"
#include "platform/datatree.h"
#include "shell/ui/windowflow.h"
#include "support/fixtureroot.h"
#include "support/ui/windows.h"

#include <memory>

namespace {

using namespace ts;

constexpr int Race = 10;

// Opens the day of 2020 into the flow's files; false when it could not be written or opened.
bool open2020()
{
    static std::unique_ptr<fixture::FixtureRoot> root; // holds the files the windows read
    const QString demo = root::dir();
    root = std::make_unique<fixture::FixtureRoot>();
    const model::RaceDay day = fixture::movedYears(fixture::sampleDay(), 24);
    const bool ok = root->isValid() && root->fileDay(day, fixture::sampleResults())
        && root->openDay(shots::flow().files(), day);
    root::set(demo);
    return ok;
}

template <typename Show>
QWidget* shown(const char* name, Show show)
{
    if (!open2020())
        return nullptr;
    show(loadRace(shots::flow().files(), Race));
    return fixture::topLevel(QString::fromUtf8(name));
}

shots::Register board("Form14-2020", []() -> QWidget* {
    if (!open2020())
        return nullptr;
    auto* w = new board::Form14(shots::flow().files());
    w->show();
    w->selectRace(Race);
    return w;
});
shots::Register card("Form2-2020", [] { return shown("Form2", [](const RaceView&) { shots::flow().showRaceCard(); }); });
shots::Register horse("Form7-2020", [] {
    return shown("Form7", [](const RaceView& r) { shots::flow().showHorse(r, 1); });
});
shots::Register pastRun("Form18-2020", [] {
    return shown("Form18", [](const RaceView& r) { shots::flow().showPastRun(r, 1, 1); });
});
shots::Register results("Form10-2020", [] {
    return shown("Form10", [](const RaceView& r) { shots::flow().showRaceResults(r); });
});

} // namespace

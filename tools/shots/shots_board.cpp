// The runner board on the first demo day: before a race is chosen, after races 1 and 11, and with
// the switchable columns moved to their second views.
#include "tools/shots/shots.h"

#include "analysis/ui/form14.h"
#include "datastore/openday.h"
#include "shell/ui/windowflow.h"

#include <QFileInfo>
#include <QPushButton>

namespace {

using ts::board::Form14;

Form14* board(int race)
{
    using namespace ts;
    FileTable& files = shots::flow().files();
    if (openday::openReferenceFiles(files) != openday::ReferenceResult::Opened)
        return nullptr;
    const QStringList days = openday::filedCardFiles();
    if (days.isEmpty())
        return nullptr;
    const QFileInfo card(days.front());
    if (openday::openDay(files, card.path() + u'/', card.fileName()) != openday::DayResult::Opened)
        return nullptr;
    auto* w = new Form14(files);
    w->show();
    if (race)
        w->selectRace(race);
    return w;
}

ts::shots::Register empty("Form14", [] { return board(0); });
ts::shots::Register race1("Form14-race1", [] { return board(1); });
ts::shots::Register race11("Form14-race11", [] { return board(11); });
ts::shots::Register views("Form14-views", [] {
    Form14* w = board(11);
    if (w)
        for (const char* name : {"BameiButton", "SeiButton", "SekiButton", "KishuButton"})
            w->findChild<QPushButton*>(QString::fromUtf8(name))->click();
    return w;
});

} // namespace

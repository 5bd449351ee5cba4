#include "analysis/backtest/backtest.h"

#include "analysis/backtest/days.h"

#include <map>

namespace ts::backtest {

namespace {

struct GroupCount {
    Group group;
    int lastDay = -1; // the day that last added a race
};
} // namespace

openday::ReferenceResult run(FileTable& files, const Options& options, Report& report)
{
    report = {};
    const openday::ReferenceResult ref = openday::openReferenceFiles(files);
    if (ref != openday::ReferenceResult::Opened) {
        files.closeAll();
        return ref;
    }
    const std::vector<DayRef> days = daysToCount(options.filter, &report.unreadable);
    std::map<int, GroupCount> groups;
    {
        DayQueue queue(days, options.filter);
        for (int d = 0; d < int(days.size()); ++d) {
            if (options.onDay && !options.onDay(d, int(days.size())))
                break;
            DayCount day = queue.take(d);
            report.skipped.insert(report.skipped.end(), day.skipped.begin(), day.skipped.end());
            if (!day.races.empty())
                ++report.total.days;
            for (RaceOutcome& race : day.races) {
                race.figures.days = 1;
                add(report.total, race.figures);
                if (options.by) {
                    const GroupOf key = groupOf(*options.by, race.traits);
                    GroupCount& g = groups[key.order];
                    g.group.key = key;
                    if (g.lastDay != d)
                        ++g.group.figures.days;
                    g.lastDay = d;
                    add(g.group.figures, race.figures);
                }
                if (options.onRace)
                    options.onRace(race);
            }
        }
    }
    for (auto& [order, g] : groups)
        report.groups.push_back(std::move(g.group));
    files.closeAll();
    return ref;
}

} // namespace ts::backtest

/*
 * Runs the prediction over the queued race days and tallies the races into a report. Each day
 * taken from the queue yields its counted races and its skipped ones; a counted race goes into the
 * total and, when asked for, into its breakdown group and its side of the split date. The return
 * intervals need the whole set of races, so they are worked out only after the last day, from
 * lists filled race by race in the same order.
 */
#include "analysis/backtest/backtest.h"

#include "analysis/backtest/days.h"

#include <map>

using namespace Qt::StringLiterals;

namespace ts::backtest {

namespace {

struct GroupCount {
    Group group;
    int lastDay = -1; // the day that last added a race

    void add(const Figures& race, int day)
    {
        // Works because a day's races arrive together: with races from days 3, 3 and 5 the group
        // counts two days. The start value -1 matches no day index, which begin at 0.
        if (lastDay != day)
            ++group.figures.days;
        lastDay = day;
        backtest::add(group.figures, race);
    }
};

// The bootstrap of the races of one group, picked by `in`.
ReturnIntervals intervalsOf(const std::vector<RaceMoney>& money, const std::vector<int>& in, int group)
{
    // `in` must run parallel to `money`, one entry a race, or money would land in the wrong group.
    std::vector<RaceMoney> picked;
    for (std::size_t i = 0; i < money.size(); ++i)
        if (in[i] == group)
            picked.push_back(money[i]);
    return bootstrap(picked);
}

} // namespace

std::array<QString, 2> partLabels(int split)
{
    // Drops the century and restores leading zeros: 19960921 gives 960921, 20000105 gives 105 and
    // then 000105.
    const QString yymmdd = QString::number(split % 1000000).rightJustified(6, u'0');
    return {yymmdd + u"前", yymmdd + u"以降"};
}

openday::ReferenceResult run(FileTable& files, const Options& options, Report& report)
{
    report = {};
    const openday::ReferenceResult ref = openday::openReferenceFiles(files, options.filter.standardTimes);
    if (ref != openday::ReferenceResult::Opened) {
        files.closeAll();
        return ref;
    }
    const std::optional<int> split = options.filter.split;
    std::map<int, GroupCount> groups;
    std::array<GroupCount, 2> parts;
    // What the intervals resample: each race's money, and the group and part it is in.
    std::vector<RaceMoney> money;
    std::vector<int> groupOfRace, partOfRace;
    {
        DayQueue queue(options.filter, &report.unreadable);
        const std::vector<DayRef>& days = queue.days();
        for (int d = 0; d < int(days.size()); ++d) {
            // Stopping here still leads through the intervals and groups below, so a stopped run
            // gives a complete report of the days done.
            if (options.onDay && !options.onDay(d, int(days.size())))
                break;
            DayCount day = queue.take(d);
            report.skipped.insert(report.skipped.end(), day.skipped.begin(), day.skipped.end());
            if (!day.races.empty())
                ++report.total.days;
            for (RaceOutcome& race : day.races) {
                // add() leaves days alone, so this marks the single race for onRace without
                // swelling the total.
                race.figures.days = 1;
                add(report.total, race.figures);
                if (options.intervals)
                    money.push_back(moneyOf(race.figures));
                if (options.by) {
                    const GroupOf key = groupOf(*options.by, race.traits);
                    GroupCount& g = groups[key.order];
                    g.group.key = key;
                    g.add(race.figures, d);
                    if (options.intervals)
                        groupOfRace.push_back(key.order);
                }
                if (split) {
                    // The split day itself belongs to the second part.
                    const int part = days[std::size_t(d)].date < *split ? 0 : 1;
                    parts[std::size_t(part)].add(race.figures, d);
                    if (options.intervals)
                        partOfRace.push_back(part);
                }
                if (options.onRace)
                    options.onRace(race);
            }
        }
    }
    if (options.intervals)
        report.returns = bootstrap(money);
    // The map iterates by ascending order number, which puts the groups in group order.
    for (auto& [order, g] : groups) {
        if (options.intervals)
            g.group.returns = intervalsOf(money, groupOfRace, order);
        report.groups.push_back(std::move(g.group));
    }
    if (split) {
        const std::array<QString, 2> labels = partLabels(*split);
        for (int p = 0; p < 2; ++p) {
            Group& part = parts[std::size_t(p)].group;
            part.key = {p, labels[std::size_t(p)]};
            if (options.intervals)
                part.returns = intervalsOf(money, partOfRace, p);
            report.parts.push_back(std::move(part));
        }
    }
    files.closeAll();
    return ref;
}

} // namespace ts::backtest

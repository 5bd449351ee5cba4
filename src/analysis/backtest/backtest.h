#pragma once
// The prediction checked against the filed results: for every filed race day with a results file,
// in date order, every race is predicted as the runner board predicts it, and its marks, its
// recommended tickets and a favourites baseline are counted against the finishing places and the
// payouts, in all and by group of a breakdown. Days are read one at a time and nothing of a day is
// kept once it is counted, so a run over years of days needs no more memory than one over a week.
#include "analysis/backtest/count.h"
#include "analysis/backtest/days.h"
#include "analysis/backtest/groups.h"
#include "analysis/backtest/intervals.h"
#include "datastore/openday.h"
#include "platform/filetable.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ts::backtest {

struct Group {
    GroupOf key;
    Figures figures;
    ReturnIntervals returns; // of a run with intervals
};

struct Report {
    Figures total;
    ReturnIntervals returns; // of a run with intervals
    std::vector<Skipped> skipped;
    std::vector<Group> groups; // of the breakdown asked for, in group order; only groups with races
    // With a split: the days before it, then the days from it on (both there, with races or not).
    std::vector<Group> parts;
    QStringList unreadable;    // "path (reason)": folders and files of the tree there but unreadable, not counted
};

// The labels of a split's parts: "960921前" and "960921以降".
std::array<QString, 2> partLabels(int split);

struct Options {
    Filter filter;
    std::optional<Key> by; // the breakdown; none: the total only
    bool intervals = true; // the bootstrap intervals of the return rates (the hit rates' need no run)
    // Called for every counted race, day by day in date order (days without a date last), the
    // races of a day in order: what a chart of the return race by race needs.
    std::function<void(const RaceOutcome&)> onRace;
    // Called before each day with the days done and the days to look at; returning false stops
    // the run, which then reports what it counted so far.
    std::function<bool(int done, int total)> onDay;
};

// Runs over every filed card file under the data root, opening the reference files and then each
// day into `files`, as choosing the day in the selection window does; closes them all at the end.
// Anything but Opened: a reference file is missing (or the filter's standard-time file) and
// `report` stays empty.
openday::ReferenceResult run(FileTable& files, const Options& options, Report& report);

} // namespace ts::backtest

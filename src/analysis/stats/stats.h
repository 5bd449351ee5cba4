#pragma once
// The statistics of the runners by one key (a table) or two (a pivot): per group the runners,
// wins, first two and first three with their Wilson intervals, the return of 100 yen to win and to
// place on each runner with the backtest's bootstrap over races, and the same for all runners of the
// selection as the baseline. The groups whose win rate lies outside the baseline's are found after
// Holm's correction for the number of groups compared.
#include "analysis/backtest/intervals.h"
#include "analysis/stats/facts.h"
#include "analysis/stats/keys.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace ts::stats {

inline constexpr int DefaultMinRunners = 30;

struct Query {
    std::vector<Key> by; // one key or two
    // Only the runners whose group under each key is one of its values (labels).
    std::vector<std::pair<Key, QStringList>> where;
    std::optional<int> from, to; // era::dateKey, both inclusive; a race without a date is then left out
    QString course;              // the day's racecourse name; empty for all
    std::optional<int> split;    // the runners before this date and from it on, apart as well
    int minRunners = DefaultMinRunners;
    bool intervals = true;       // the bootstrap of the return rates
};

struct Counts {
    int runners = 0, wins = 0, top2 = 0, top3 = 0, races = 0;
    long long winReturn = 0;   // yen back on 100 yen to win on each runner
    int placeRunners = 0;      // runners of races whose results hold place payouts
    long long placeReturn = 0; // yen back on 100 yen to place on each of those
    std::optional<double> winRate() const { return rate(wins, runners); }
    std::optional<double> top2Rate() const { return rate(top2, runners); }
    std::optional<double> top3Rate() const { return rate(top3, runners); }
    std::optional<double> winReturnRate() const { return rate(winReturn, 100LL * runners); }
    std::optional<double> placeReturnRate() const { return rate(placeReturn, 100LL * placeRunners); }
    static std::optional<double> rate(long long part, long long whole)
    {
        return whole == 0 ? std::nullopt : std::optional<double>(double(part) / double(whole));
    }
};

// Counts with their intervals.
struct Figures {
    Counts counts;
    std::optional<backtest::Interval> wins95, top2_95, top3_95, winReturn95, placeReturn95;
};

struct Group {
    QStringList key;    // its label under each key
    std::vector<int> order; // its place under each key
    Figures figures;
    std::array<Figures, 2> parts; // with a split: before, from
    // The win rate's test against the baseline's: the two-sided p of the score test (the Wilson
    // interval leaves out the baseline rate exactly when it is below 0.05), and whether it stays
    // below 0.05 after Holm's correction for the groups shown.
    double p = 1;
    bool outsideUncorrected = false, outside = false;
};

struct Table {
    std::vector<Key> by;
    Figures baseline;
    std::array<Figures, 2> baselineParts;
    std::vector<Group> groups; // shown: with at least minRunners runners, in the keys' order
    int minRunners = DefaultMinRunners;
    int hiddenGroups = 0, hiddenRunners = 0;
    // Of the groups shown: how many would lie outside the baseline's interval by chance alone (5 %),
    // how many do, and how many stay outside after the correction.
    double expectedByChance = 0;
    int outsideUncorrected = 0, outsideCorrected = 0;
    // A pivot's row and column labels, in order, of the groups shown.
    QStringList rows, columns;
};

// What is wrong with a value of --where for `key`: empty when it names a band of the key or a
// group some runner has.
QString checkValue(const Facts& facts, Key key, const QString& value, const OwnMarks& own);

Table compute(const Facts& facts, const Query& query, const OwnMarks& own);

// Sorts the groups by a column: "key" (the keys' order), or a count or rate of the JSON's names
// ("runners", "wins", "top2", "top3", "winRate", "top2Rate", "top3Rate", "winReturnRate",
// "placeReturnRate"), the larger first. False for another name.
bool sortGroups(std::vector<Group>& groups, const QString& column);
QStringList sortColumns();

// The races of one group (its labels under the query's keys) that the query selects, in date order:
// the race's index in the facts and the group's runners in it.
struct GroupRace {
    int race = 0;
    Counts counts;
};
std::vector<GroupRace> racesOf(const Facts& facts, const Query& query, const QStringList& key, const OwnMarks& own);

} // namespace ts::stats

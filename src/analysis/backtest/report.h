#pragma once
// A backtest's tables and texts as the command line prints them and the backtest window shows them.
#include "analysis/backtest/backtest.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ts::backtest {

// The headings, then one row of cells a line, the first cell naming the row.
struct Table {
    QStringList headings;
    std::vector<QStringList> rows;
};
// "バックテスト  24日  284レース  対象外 0": the days and races counted and the races left out.
QString summaryText(const Report& report);
// One row per mark, then the runners without one (無印): runners, first, first two, first three,
// and the return of a win ticket on each runner; every rate with its 95 % interval.
Table marksTable(const Figures& f, const ReturnIntervals& returns);
// The recommended win and quinella tickets, then the favourite baseline: tickets, hits, stake,
// return; both rates with their 95 % intervals.
Table ticketsTable(const Figures& f, const ReturnIntervals& returns);
// One row per group of the report's breakdown, then 合計: races, ◎ runners, ◎ win and top-3
// rates, return rates, each rate with its 95 % interval.
Table breakdownTable(const Report& report);
// The same columns for the parts of a split, then 合計.
Table partsTable(const Report& report);
// The recommended tickets against the favourites over the same races, one line each:
// "推奨単勝 − 1番人気: +17.9 pt (95%: +12.1 … +23.4)".
QStringList versusFavouriteLines(const Figures& f, const ReturnIntervals& returns);
// A share as a percentage with one decimal ("13.5%"); "-" when there is nothing to share.
QString rateText(long long part, long long whole);
// A 95 % interval in percent with one decimal ("11.2-16.1"); "-" for none.
QString intervalText(const std::optional<Interval>& interval);

} // namespace ts::backtest

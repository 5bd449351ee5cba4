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
// One row per mark, then the runners without one (無印): runners, first, first two, first three.
Table marksTable(const Figures& f);
// The recommended win and quinella tickets, then the favourite baseline: tickets, hits, stake, return.
Table ticketsTable(const Figures& f);
// One row per group of the report's breakdown, then 合計: races, ◎ win and top-3 rates, return rates.
Table breakdownTable(const Report& report);
// A share as a percentage with one decimal ("13.5%"); "-" when there is nothing to share.
QString rateText(long long part, long long whole);

} // namespace ts::backtest

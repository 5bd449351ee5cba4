#pragma once
// The ledger of the user's bets: each bet settled from its day's results file as it is filed (hit
// or not, and what it paid for its stake), with the filters and the totals of the ledger window and
// `turfscan-cli bets`. Nothing settled is stored: a results file filed later settles a bet that was
// open.
#include "analysis/backtest/groups.h"
#include "analysis/backtest/intervals.h"
#include "analysis/raceview.h"
#include "datastore/own/ownstore.h"
#include "datastore/results.h"

#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace ts::ledger {

struct Settlement {
    bool settled = false; // the results file holds the race
    bool hit = false;
    qint64 payout = 0;    // yen for the bet's stake
};
// The bet against the race's payouts (none: no results for the race; a record without a winner
// counts as none). A dead heat pays both of its entries: a win bet on either winner, a quinella on
// either pair, is a hit at its own payout. ワイド, 馬単, 3連複 and 3連単 settle from the payouts the
// CSV import kept (payoutsOf adds them); a race without any of its pool's stays open.
Settlement settle(const own::Bet& bet, const std::optional<results::Payouts>& payouts);

// The payouts of a race from the day's filed results file, with the pools of today the run store
// keeps for it (results::Payouts::wide …); none while the results file is not filed.
std::optional<results::Payouts> payoutsOf(const QString& day, int race);

struct Entry {
    own::Bet bet;
    Settlement result;
    int date = 0;    // yyyymmdd of the day's results; 0 while they are not filed
    QString course;  // the racecourse of the day, from its name
    // The user's marks of the horses the bet is on (one for win and place, two for a quinella,
    // none for a bracket quinella, which is on frames): Mark::None for a horse without one.
    std::vector<own::Mark> marks;
    // The race as its card file gives it (course, surface, distance, class; `date` as above);
    // empty fields while the card cannot be read.
    backtest::RaceTraits race;
    QString kai, nithi; // the day's meeting and day numbers, from the card file's name
    // The jockey of the one horse a win or place bet is on, as the board names him; empty for a
    // bet on more horses or on frames, and while the card or the jockey file cannot be read.
    QString jockey;
};
// Every bet of the store, settled, by date, day and race (the open ones last), each race's bets
// as recorded.
std::vector<Entry> entries(own::Store& store);

struct Filter {
    std::optional<int> from, to; // yyyymmdd, inclusive; an open bet has no date and is left out
    QString course;              // empty: every racecourse
    std::optional<own::Ticket> ticket;
    std::optional<own::Mark> mark; // a bet on a horse with this mark (None: on a horse without one)
};
bool matches(const Entry& e, const Filter& f);
std::vector<Entry> filtered(const std::vector<Entry>& all, const Filter& f);

// The return rate's interval resamples races, and a race's bets win or lose together: with fewer
// races than this there is nothing to resample and no interval is given.
inline constexpr int MinRacesForInterval = 2;

// Settled bets only add to the stake and return: an open bet's outcome is not known yet.
struct Totals {
    int bets = 0, open = 0, hits = 0;
    qint64 stake = 0, payout = 0;
    qint64 profit() const { return payout - stake; }
    std::optional<double> returnRate() const; // payout / stake; none without a stake
    // 95 % intervals: of the share of hits (Wilson) and of the return rate (a bootstrap over races,
    // a race's bets resampled together); none without a settled bet, the return rate's none with
    // fewer than MinRacesForInterval races.
    std::optional<backtest::Interval> hits95, return95;
    int races = 0; // the races of the settled bets
};
Totals totals(const std::vector<Entry>& entries);

enum class By { Month, Year, Course, Ticket, Mark, Surface, Distance, Class, Jockey };
inline constexpr std::array<By, 9> Bys = {By::Month, By::Year,    By::Course, By::Ticket, By::Mark,
                                          By::Surface, By::Distance, By::Class, By::Jockey};
// "month", "year", "course", "ticket", "mark", "surface", "distance", "class", "jockey".
QString byName(By by);
std::optional<By> byNamed(const QString& name);

struct Group {
    QString label; // "1996-10", "1996", "東京", "単勝"; 不明 for the month or year of an open bet
    Totals totals;
};
// In order of the label's dates, of the racecourse codes or of the ticket types. Surface, distance
// and class are the backtest's groups of the race; mark the user's marks of the horses bet on in
// the menus' order ("◎", "◎-○", "－" for a horse without one, 枠連 for a bracket quinella); jockey
// the win and place bets' jockeys by name, then 2頭以上 for the bets on more horses or on frames.
std::vector<Group> groups(const std::vector<Entry>& entries, By by);

// The running profit after each settled bet, in date order: (date, profit so far).
std::vector<std::pair<int, qint64>> runningProfit(const std::vector<Entry>& entries);
// The profit of each month with settled bets, in order: (yyyymm, profit of the month).
std::vector<std::pair<int, qint64>> monthlyProfit(const std::vector<Entry>& entries);

// The bets as CSV lines, a heading first (UTF-8 text; commas and quotes quoted); `marks` the
// user's marks of the horses bet on, "-" for a horse without one, separated by blanks.
QStringList csvLines(const std::vector<Entry>& entries);
// The same as cells, unquoted, for a writer of another style (csv::Style::Spreadsheet).
std::vector<QStringList> csvRows(const std::vector<Entry>& entries);

// The bets for a spreadsheet, as the ledger window's CSV 出力… writes them: a heading row in
// Japanese (日付, 競馬場, 開催, R, 券種, 買い目, 自分の印, 金額, 結果, 払戻), then one row a bet.
std::vector<QStringList> spreadsheetRows(const std::vector<Entry>& entries);

// "1996-10-05" from yyyymmdd; empty for 0.
QString dateText(int date);
// The race day as the ledger window shows it: "1996/10/05 東京", or before its results are filed,
// "1996 東京 4回1日" from the card file's name.
QString dayText(const Entry& e);
// "118.5%"; "-" without a stake.
QString returnText(const Totals& t);
// The return rate's 95 % interval, "87.1-97.0%"; "-" without one.
QString return95Text(const Totals& t);
// Why there is no interval: "" when there is one or nothing settled, else that one race cannot
// be resampled.
QString noIntervalReason(const Totals& t);

// The tickets of the recommended tickets window for the race, `stake` yen each.
std::vector<own::Bet> recommendedBets(const RaceView& race, qint64 stake);

} // namespace ts::ledger

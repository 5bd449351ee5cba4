#pragma once
// How sure a backtest's rates are: a Wilson score interval for a share of runners or tickets, and a
// bootstrap over races for a return rate and for the difference of two return rates over the same
// races. Races are resampled whole, since the tickets of one race win or lose together.
#include "analysis/backtest/count.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ts::backtest {

// A 95 % interval of a share, as fractions (0.25 is 25 %).
struct Interval {
    double low = 0, high = 0;
    bool operator==(const Interval&) const = default;
};

// The Wilson score interval of `hits` of `n`; none when n is 0.
std::optional<Interval> wilson(long long hits, long long n);

// The tickets a race is counted on, in the order of the tickets table, then a win ticket on every
// runner of each mark (MarkWin + Mark).
enum Ticket { RecommendedWin, RecommendedQuinella, FavouriteWin, FavouriteQuinella, MarkWin, TicketKinds = MarkWin + MarkCount };
// The tickets `t` of `f`; for a mark, a win ticket on each runner that carried it.
TicketCounts ticketsOf(const Figures& f, Ticket t);

// What one race staked and got back on each kind of ticket, in yen: all the bootstrap needs of it.
// One run of numbers, stakes then paybacks, so that adding races up is one loop over it.
struct RaceMoney {
    std::array<std::int32_t, 2 * TicketKinds> yen{};
    std::int32_t& stake(Ticket t) { return yen[std::size_t(t)]; }
    std::int32_t& payback(Ticket t) { return yen[std::size_t(TicketKinds + t)]; }
    std::int32_t stake(Ticket t) const { return yen[std::size_t(t)]; }
    std::int32_t payback(Ticket t) const { return yen[std::size_t(TicketKinds + t)]; }
};
RaceMoney moneyOf(const Figures& race);

// The bootstrap intervals of a set of races.
struct ReturnIntervals {
    std::array<std::optional<Interval>, TicketKinds> rate; // of payback / stake
    // The recommended tickets' return rate less the favourites': win less win, quinella less quinella.
    std::optional<Interval> winOverFavourite, quinellaOverFavourite;
};

inline constexpr int Resamples = 2000;
inline constexpr std::uint64_t Seed = 0x7475726673636e31; // fixed: the same races give the same intervals

// Percentile intervals from `resamples` resamples of `races` with replacement, each as many races
// as there are. A rate has none when no race staked on it; a resample that stakes nothing on a
// rate is left out of that rate's interval.
ReturnIntervals bootstrap(std::span<const RaceMoney> races, int resamples = Resamples);

// The same bootstrap for one return rate, from what each race staked and paid back (the ledger's
// bets, a race's bets resampled together); none without a stake.
struct Staked {
    long long stake = 0, payback = 0;
};
std::optional<Interval> returnInterval(std::span<const Staked> races, int resamples = Resamples);
// The same for `rates` return rates of the same races at once, each race's rates resampled
// together: `races` holds race 1's rates, then race 2's, and so on. With `threads` 0 a few threads
// share the resamples when there are enough races to be worth it; the intervals are the same
// however many do.
std::vector<std::optional<Interval>> returnIntervals(std::span<const Staked> races, int rates,
                                                     int resamples = Resamples, int threads = 0);

} // namespace ts::backtest

#include "analysis/backtest/intervals.h"

#include "platform/parallel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

namespace ts::backtest {

namespace {

constexpr double Z = 1.959963984540054; // the 97.5th percentile of the standard normal

// splitmix64: small, fast and good enough to pick races; one stream per resample keeps a run's
// intervals the same however many threads share the resamples.
struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n) by the multiply-and-shift of 32 random bits, each half of a draw in turn;
    // n is below 2^32.
    std::size_t below(std::size_t n)
    {
        if (!m_half) {
            m_bits = next();
            m_half = true;
        } else {
            m_bits >>= 32;
            m_half = false;
        }
        return std::size_t(((m_bits & 0xffffffff) * std::uint64_t(n)) >> 32);
    }
    std::uint64_t m_bits = 0;
    bool m_half = false;
};

// The quantile q of sorted values, interpolating between neighbours.
double quantile(const std::vector<double>& sorted, double q)
{
    const double at = q * double(sorted.size() - 1);
    const std::size_t i = std::size_t(at);
    if (i + 1 >= sorted.size())
        return sorted.back();
    return sorted[i] + (at - double(i)) * (sorted[i + 1] - sorted[i]);
}

std::optional<Interval> percentiles(std::vector<double>& values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    return Interval{quantile(values, 0.025), quantile(values, 0.975)};
}

// Rates and the two differences of one resample.
constexpr int Measures = TicketKinds + 2;

// Four 32-bit sums added in one instruction (SSE2 and NEON alike), kept in registers: a race's
// money is five of them.
using Lanes = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t LaneWidth = 4;
constexpr std::size_t LaneGroups = 2 * TicketKinds / LaneWidth;
static_assert(LaneGroups * LaneWidth == 2 * TicketKinds && LaneGroups == 5);
// Races drawn ahead of their adding.
constexpr std::size_t Ahead = 8;

// resample(b) for every b below `resamples`, each of `threads` threads taking every threads-th: a
// resample's result depends on b alone, so which thread draws it does not matter.
template <typename Resample>
void onThreads(int resamples, int threads, const Resample& resample)
{
    std::vector<std::thread> pool;
    for (int w = 1; w < threads; ++w)
        pool.emplace_back([&, w] {
            for (int b = w; b < resamples; b += threads)
                resample(b);
        });
    for (int b = 0; b < resamples; b += threads)
        resample(b);
    for (std::thread& t : pool)
        t.join();
}

} // namespace

std::optional<Interval> wilson(long long hits, long long n)
{
    if (n <= 0)
        return std::nullopt;
    const double p = double(hits) / double(n);
    const double z2n = Z * Z / double(n);
    const double centre = (p + z2n / 2) / (1 + z2n);
    const double half = Z * std::sqrt(p * (1 - p) / double(n) + z2n / (4 * double(n))) / (1 + z2n);
    // At 0 or n of n the interval touches the end exactly; rounding must not push it past.
    return Interval{hits == 0 ? 0.0 : std::max(0.0, centre - half), hits == n ? 1.0 : std::min(1.0, centre + half)};
}

TicketCounts ticketsOf(const Figures& f, Ticket t)
{
    switch (t) {
    case RecommendedWin: return f.win;
    case RecommendedQuinella: return f.quinella;
    case FavouriteWin: return f.favouriteWin;
    case FavouriteQuinella: return f.favouriteQuinella;
    default: break;
    }
    const MarkCounts& m = f.marks[std::size_t(t - MarkWin)];
    return {m.runners, m.wins, (long long)m.runners * Stake, m.winPayback};
}

RaceMoney moneyOf(const Figures& race)
{
    RaceMoney m;
    for (int t = 0; t < TicketKinds; ++t) {
        const TicketCounts money = ticketsOf(race, Ticket(t));
        m.stake(Ticket(t)) = std::int32_t(std::min<long long>(money.stake, INT32_MAX));
        m.payback(Ticket(t)) = std::int32_t(std::min<long long>(money.payback, INT32_MAX));
    }
    return m;
}

ReturnIntervals bootstrap(std::span<const RaceMoney> races, int resamples)
{
    ReturnIntervals out;
    if (races.empty() || resamples < 1)
        return out;
    const double nan = std::nan("");
    std::vector<std::array<double, Measures>> values(static_cast<std::size_t>(resamples));
    const std::size_t n = races.size();
    // Sums are kept in 32 bits, four lanes to an add, and carried into 64 bits before as many races
    // as could overflow them have been added. The races a few draws ahead are fetched while the
    // current one is added, since they lie anywhere in a list larger than the processor's caches.
    std::int32_t largest = 1;
    for (const RaceMoney& r : races)
        for (const std::int32_t yen : r.yen)
            largest = std::max(largest, yen);
    const std::size_t block = std::max<std::size_t>(1, std::size_t(INT32_MAX / largest));
    auto resample = [&](int b) {
        Random random{Seed ^ (std::uint64_t(b) * 0x9e3779b97f4a7c15)};
        std::array<long long, 2 * TicketKinds> sum{};
        std::array<const std::int32_t*, Ahead> ahead;
        std::size_t drawn = 0;
        const auto draw = [&] {
            const std::int32_t* yen = races[random.below(n)].yen.data();
            __builtin_prefetch(yen);
            __builtin_prefetch(yen + 16); // a race's money spans two cache lines
            ahead[drawn++ % Ahead] = yen;
        };
        while (drawn < std::min(n, Ahead))
            draw();
        for (std::size_t done = 0; done < n;) {
            Lanes part0{}, part1{}, part2{}, part3{}, part4{};
            for (const std::size_t end = std::min(n, done + block); done < end; ++done) {
                const std::int32_t* yen = ahead[done % Ahead];
                if (drawn < n)
                    draw();
                Lanes v;
                std::memcpy(&v, yen, sizeof v);
                part0 += v;
                std::memcpy(&v, yen + LaneWidth, sizeof v);
                part1 += v;
                std::memcpy(&v, yen + 2 * LaneWidth, sizeof v);
                part2 += v;
                std::memcpy(&v, yen + 3 * LaneWidth, sizeof v);
                part3 += v;
                std::memcpy(&v, yen + 4 * LaneWidth, sizeof v);
                part4 += v;
            }
            const std::array<Lanes, LaneGroups> part{part0, part1, part2, part3, part4};
            for (std::size_t g = 0; g < LaneGroups; ++g)
                for (std::size_t l = 0; l < LaneWidth; ++l)
                    sum[g * LaneWidth + l] += part[g][l];
        }
        std::array<double, Measures>& v = values[std::size_t(b)];
        for (int t = 0; t < TicketKinds; ++t) {
            const long long stake = sum[std::size_t(t)], payback = sum[std::size_t(TicketKinds + t)];
            v[std::size_t(t)] = stake ? double(payback) / double(stake) : nan;
        }
        v[TicketKinds] = v[RecommendedWin] - v[FavouriteWin];             // NaN when either is
        v[TicketKinds + 1] = v[RecommendedQuinella] - v[FavouriteQuinella];
    };
    // Every processor shares the resamples when there are enough races to be worth it: nothing else
    // of the run is left to do meanwhile.
    const int threads = n * std::size_t(resamples) < 200000 ? 1 : processors();
    onThreads(resamples, threads, resample);

    std::array<long long, TicketKinds> staked{};
    for (const RaceMoney& r : races)
        for (int t = 0; t < TicketKinds; ++t)
            staked[std::size_t(t)] += r.stake(Ticket(t));
    auto measure = [&](int m) {
        std::vector<double> column(values.size());
        for (std::size_t b = 0; b < values.size(); ++b)
            column[b] = values[b][std::size_t(m)];
        return percentiles(column);
    };
    for (int t = 0; t < TicketKinds; ++t)
        if (staked[std::size_t(t)] > 0)
            out.rate[std::size_t(t)] = measure(t);
    if (staked[RecommendedWin] > 0 && staked[FavouriteWin] > 0)
        out.winOverFavourite = measure(TicketKinds);
    if (staked[RecommendedQuinella] > 0 && staked[FavouriteQuinella] > 0)
        out.quinellaOverFavourite = measure(TicketKinds + 1);
    return out;
}

std::optional<Interval> returnInterval(std::span<const Staked> races, int resamples)
{
    return returnIntervals(races, 1, resamples, 1)[0];
}

std::vector<std::optional<Interval>> returnIntervals(std::span<const Staked> races, int rates, int resamples,
                                                     int threads)
{
    std::vector<std::optional<Interval>> out(std::size_t(std::max(rates, 0)));
    if (rates < 1 || resamples < 1 || races.size() % std::size_t(rates) != 0)
        return out;
    const std::size_t n = races.size() / std::size_t(rates), k = std::size_t(rates);
    std::vector<long long> staked(k);
    for (std::size_t i = 0; i < races.size(); ++i)
        staked[i % k] += races[i].stake;
    // One row of rates per resample.
    std::vector<double> values(std::size_t(resamples) * k);
    // The sums of one resample, the number of rates known to the compiler for the usual one or two.
    // The amounts in 32 bits when they fit, stake then payback of each rate of a race: half the
    // memory a draw touches. The sums stay in 64 bits.
    bool fits = true;
    for (const Staked& r : races)
        fits = fits && r.stake >= 0 && r.payback >= 0 && r.stake <= INT32_MAX && r.payback <= INT32_MAX;
    std::vector<std::int32_t> yen(fits ? 2 * races.size() : 0);
    for (std::size_t i = 0; i < yen.size() / 2; ++i) {
        yen[2 * i] = std::int32_t(races[i].stake);
        yen[2 * i + 1] = std::int32_t(races[i].payback);
    }
    // The sums of one resample, the number of rates known to the compiler for the usual one or two.
    // The races of a block are drawn first and then added, so that their loads overlap.
    auto sums = [&]<std::size_t K>(int b) {
        Random random{Seed ^ (std::uint64_t(b) * 0x9e3779b97f4a7c15)};
        std::array<long long, 2 * K> sum{};
        constexpr std::size_t Block = 256;
        std::array<std::uint32_t, Block> drawn;
        for (std::size_t done = 0; done < n;) {
            const std::size_t m = std::min(Block, n - done);
            // Two races from each random number, its low half first, as below() takes them.
            std::size_t i = 0;
            for (; i + 1 < m; i += 2) {
                const std::uint64_t z = random.next();
                drawn[i] = std::uint32_t(((z & 0xffffffff) * std::uint64_t(n)) >> 32);
                drawn[i + 1] = std::uint32_t(((z >> 32) * std::uint64_t(n)) >> 32);
            }
            if (i < m) // the last of an odd block, which ends the resample
                drawn[i] = std::uint32_t(((random.next() & 0xffffffff) * std::uint64_t(n)) >> 32);
            for (std::size_t i = 0; i < m; ++i) {
                const std::int32_t* r = &yen[std::size_t(drawn[i]) * 2 * K];
                for (std::size_t j = 0; j < 2 * K; ++j)
                    sum[j] += r[j];
            }
            done += m;
        }
        for (std::size_t j = 0; j < K; ++j)
            values[std::size_t(b) * K + j] = sum[2 * j] ? double(sum[2 * j + 1]) / double(sum[2 * j]) : std::nan("");
    };
    // Any other number of rates, or amounts beyond 32 bits.
    auto anyRates = [&](int b) {
        Random random{Seed ^ (std::uint64_t(b) * 0x9e3779b97f4a7c15)};
        std::vector<long long> sum(2 * k);
        for (std::size_t i = 0; i < n; ++i) {
            const Staked* r = &races[random.below(n) * k];
            for (std::size_t j = 0; j < k; ++j) {
                sum[2 * j] += r[j].stake;
                sum[2 * j + 1] += r[j].payback;
            }
        }
        for (std::size_t j = 0; j < k; ++j)
            values[std::size_t(b) * k + j] = sum[2 * j] ? double(sum[2 * j + 1]) / double(sum[2 * j]) : std::nan("");
    };
    auto resample = [&](int b) {
        if (fits && k == 1)
            sums.template operator()<1>(b);
        else if (fits && k == 2)
            sums.template operator()<2>(b);
        else
            anyRates(b);
    };
    if (threads == 0)
        threads = n * std::size_t(resamples) < 200000 ? 1 : std::min(processors(), 8);
    onThreads(resamples, threads, resample);
    for (std::size_t j = 0; j < k; ++j) {
        if (staked[j] == 0)
            continue;
        std::vector<double> column(static_cast<std::size_t>(resamples));
        for (std::size_t b = 0; b < column.size(); ++b)
            column[b] = values[b * k + j];
        out[j] = percentiles(column);
    }
    return out;
}

} // namespace ts::backtest

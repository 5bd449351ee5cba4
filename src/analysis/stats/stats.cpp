#include "analysis/stats/stats.h"

#include "analysis/backtest/count.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <thread>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace ts::stats {

namespace {

constexpr double Alpha = 0.05;

// The runners the query selects, and under each key the group of each.
struct Selection {
    std::vector<Column> by;
    std::vector<char> in;     // per runner
    std::vector<std::int8_t> part; // per runner with a split: 0 before, 1 from
};

Selection select(const Facts& facts, const Query& query, const OwnMarks& own)
{
    Selection s;
    for (const Key k : query.by)
        s.by.push_back(columnOf(facts, k, own));
    const std::size_t n = facts.runners.size();
    s.in.assign(n, 1);
    if (query.split)
        s.part.assign(n, 0);
    const bool dated = query.from || query.to || query.split;
    for (std::size_t i = 0; i < n; ++i) {
        const Race& race = facts.races[std::size_t(facts.runners[i].race)];
        if (dated && race.date == 0) {
            s.in[i] = 0;
            continue;
        }
        if ((query.from && race.date < *query.from) || (query.to && race.date > *query.to)
            || (!query.course.isEmpty() && facts.days[std::size_t(race.day)].course != query.course))
            s.in[i] = 0;
        else if (query.split)
            s.part[i] = race.date >= *query.split ? 1 : 0;
    }
    for (const auto& [key, values] : query.where) {
        const Column c = columnOf(facts, key, own);
        std::vector<char> wanted(std::size_t(c.labels.size()), 0);
        for (qsizetype l = 0; l < c.labels.size(); ++l)
            wanted[std::size_t(l)] = values.contains(c.labels[l]) ? 1 : 0;
        for (std::size_t i = 0; i < n; ++i)
            if (!wanted[std::size_t(c.group[i])])
                s.in[i] = 0;
    }
    return s;
}

void count(Counts& c, const Runner& x, const Race& race)
{
    ++c.runners;
    c.wins += x.place == 1 ? 1 : 0;
    c.top2 += x.place <= 2 ? 1 : 0;
    c.top3 += x.place <= 3 ? 1 : 0;
    c.winReturn += x.winPay;
    if (race.placePool) {
        ++c.placeRunners;
        c.placeReturn += x.placePay;
    }
}

// What the bootstrap resamples for one set of runners: per race the stake and return to win, then
// to place; and the counts.
struct Tally {
    Figures* figures = nullptr;
    std::vector<backtest::Staked> money;
    int lastRace = -1;

    void add(const Runner& x, const Race& race)
    {
        Counts& c = figures->counts;
        if (x.race != lastRace) {
            lastRace = x.race;
            ++c.races;
            money.push_back({});
            money.push_back({});
        }
        count(c, x, race);
        backtest::Staked* m = &money[money.size() - 2];
        m[0].stake += backtest::Stake;
        m[0].payback += x.winPay;
        if (race.placePool) {
            m[1].stake += backtest::Stake;
            m[1].payback += x.placePay;
        }
    }
};

void wilsons(Figures& f)
{
    const Counts& c = f.counts;
    f.wins95 = backtest::wilson(c.wins, c.runners);
    f.top2_95 = backtest::wilson(c.top2, c.runners);
    f.top3_95 = backtest::wilson(c.top3, c.runners);
}

// The bootstraps of the tallies. One larger than a thread's share of all of them is shared out among
// a few threads, one after another; the rest run side by side, one a thread, the largest first.
void bootstrapAll(std::vector<Tally*>& tallies)
{
    std::sort(tallies.begin(), tallies.end(), [](const Tally* a, const Tally* b) { return a->money.size() > b->money.size(); });
    const auto run = [](Tally& t, int threads) {
        const auto i = backtest::returnIntervals(t.money, 2, backtest::Resamples, threads);
        t.figures->winReturn95 = i[0];
        t.figures->placeReturn95 = i[1];
        t.money = {};
    };
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    std::size_t all = 0;
    for (const Tally* t : tallies)
        all += t->money.size();
    std::size_t first = 0;
    for (; first < tallies.size() && tallies[first]->money.size() > all / std::size_t(threads); ++first)
        run(*tallies[first], 0);
    std::atomic<std::size_t> next = first;
    std::vector<std::thread> pool;
    for (int w = 0; w < threads; ++w)
        pool.emplace_back([&] {
            for (std::size_t i; (i = next++) < tallies.size();)
                run(*tallies[i], 1);
        });
    for (std::thread& t : pool)
        t.join();
}

double scoreTestP(const Counts& c, double p0)
{
    if (c.runners == 0 || p0 <= 0 || p0 >= 1)
        return 1;
    const double n = c.runners;
    const double z = (c.wins - n * p0) / std::sqrt(n * p0 * (1 - p0));
    return std::erfc(std::abs(z) / std::sqrt(2.0));
}

} // namespace

QString checkValue(const Facts& facts, Key key, const QString& value, const OwnMarks& own)
{
    const QStringList bands = bandsOf(key);
    if (!bands.isEmpty()) {
        if (bands.contains(value))
            return {};
        return u"%1 has no group %2 (%3)"_s.arg(keyName(key), value, bands.join(u' '));
    }
    if (columnOf(facts, key, own).labels.contains(value))
        return {};
    return u"no runner has %1 %2"_s.arg(keyName(key), value);
}

Table compute(const Facts& facts, const Query& query, const OwnMarks& own)
{
    Table t;
    t.by = query.by;
    t.minRunners = query.minRunners;
    const Selection s = select(facts, query, own);

    // Groups by their ids under the keys, in the order first met.
    std::unordered_map<std::uint64_t, std::size_t> index;
    std::vector<Group> groups;
    std::vector<Tally> tallies, partTallies;
    std::vector<std::uint64_t> ids;
    Tally baseline{&t.baseline};
    std::array<Tally, 2> baselineParts{Tally{&t.baselineParts[0]}, Tally{&t.baselineParts[1]}};
    std::vector<std::size_t> groupOfRunner(facts.runners.size(), SIZE_MAX);
    for (std::size_t i = 0; i < facts.runners.size(); ++i) {
        if (!s.in[i])
            continue;
        std::uint64_t id = 0;
        for (const Column& c : s.by)
            id = id * (std::uint64_t(c.labels.size()) + 1) + std::uint64_t(c.group[i]);
        auto [it, added] = index.try_emplace(id, groups.size());
        if (added) {
            Group g;
            for (const Column& c : s.by) {
                g.key << c.labels[c.group[i]];
                g.order.push_back(c.order[std::size_t(c.group[i])]);
            }
            groups.push_back(std::move(g));
        }
        groupOfRunner[i] = it->second;
    }
    // Tallies point into `groups`, which no longer grows.
    tallies.resize(groups.size());
    partTallies.resize(query.split ? 2 * groups.size() : 0);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        tallies[g].figures = &groups[g].figures;
        if (query.split)
            for (int p = 0; p < 2; ++p)
                partTallies[2 * g + std::size_t(p)].figures = &groups[g].parts[std::size_t(p)];
    }
    for (std::size_t i = 0; i < facts.runners.size(); ++i) {
        if (!s.in[i])
            continue;
        const Runner& x = facts.runners[i];
        const Race& race = facts.races[std::size_t(x.race)];
        const std::size_t g = groupOfRunner[i];
        tallies[g].add(x, race);
        baseline.add(x, race);
        if (query.split) {
            const int p = s.part[i];
            partTallies[2 * g + std::size_t(p)].add(x, race);
            baselineParts[std::size_t(p)].add(x, race);
        }
    }

    // The groups shown, in the keys' order.
    std::vector<std::size_t> shown;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].figures.counts.runners >= query.minRunners)
            shown.push_back(g);
        else {
            ++t.hiddenGroups;
            t.hiddenRunners += groups[g].figures.counts.runners;
        }
    }
    std::sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) { return groups[a].order < groups[b].order; });

    std::vector<Tally*> resampled;
    if (query.intervals) {
        resampled.push_back(&baseline);
        for (Tally& p : baselineParts)
            if (query.split)
                resampled.push_back(&p);
        for (const std::size_t g : shown) {
            resampled.push_back(&tallies[g]);
            if (query.split)
                for (int p = 0; p < 2; ++p)
                    resampled.push_back(&partTallies[2 * g + std::size_t(p)]);
        }
        bootstrapAll(resampled);
    }
    wilsons(t.baseline);
    for (Figures& f : t.baselineParts)
        wilsons(f);

    const std::optional<double> p0 = t.baseline.counts.winRate();
    for (const std::size_t g : shown) {
        Group& group = groups[g];
        wilsons(group.figures);
        for (Figures& f : group.parts)
            wilsons(f);
        group.p = p0 ? scoreTestP(group.figures.counts, *p0) : 1;
        group.outsideUncorrected = group.p < Alpha;
        t.groups.push_back(std::move(group));
    }
    // Holm: the smallest p against alpha / m, the next against alpha / (m - 1), ... until one fails.
    std::vector<Group*> byP;
    for (Group& g : t.groups)
        byP.push_back(&g);
    std::stable_sort(byP.begin(), byP.end(), [](const Group* a, const Group* b) { return a->p < b->p; });
    const std::size_t m = byP.size();
    for (std::size_t i = 0; i < m && byP[i]->p <= Alpha / double(m - i); ++i)
        byP[i]->outside = true;
    t.expectedByChance = Alpha * double(m);
    for (const Group& g : t.groups) {
        t.outsideUncorrected += g.outsideUncorrected ? 1 : 0;
        t.outsideCorrected += g.outside ? 1 : 0;
    }
    if (t.by.size() == 2) {
        std::map<int, QString> rows, columns;
        for (const Group& g : t.groups) {
            rows.emplace(g.order[0], g.key[0]);
            columns.emplace(g.order[1], g.key[1]);
        }
        for (const auto& [order, label] : rows)
            t.rows << label;
        for (const auto& [order, label] : columns)
            t.columns << label;
    }
    return t;
}

QStringList sortColumns()
{
    return {u"key"_s,     u"runners"_s,  u"wins"_s,     u"top2"_s,          u"top3"_s,
            u"winRate"_s, u"top2Rate"_s, u"top3Rate"_s, u"winReturnRate"_s, u"placeReturnRate"_s};
}

bool sortGroups(std::vector<Group>& groups, const QString& column)
{
    const qsizetype c = sortColumns().indexOf(column);
    if (c < 0)
        return false;
    if (c == 0) {
        std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.order < b.order; });
        return true;
    }
    const auto value = [c](const Group& g) -> double {
        const Counts& n = g.figures.counts;
        std::optional<double> v;
        switch (c) {
        case 1: return n.runners;
        case 2: return n.wins;
        case 3: return n.top2;
        case 4: return n.top3;
        case 5: v = n.winRate(); break;
        case 6: v = n.top2Rate(); break;
        case 7: v = n.top3Rate(); break;
        case 8: v = n.winReturnRate(); break;
        default: v = n.placeReturnRate(); break;
        }
        return v.value_or(-1);
    };
    std::stable_sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) { return value(a) > value(b); });
    return true;
}

std::vector<GroupRace> racesOf(const Facts& facts, const Query& query, const QStringList& key, const OwnMarks& own)
{
    const Selection s = select(facts, query, own);
    // The group's id under each key.
    std::vector<int> wanted;
    for (std::size_t k = 0; k < s.by.size(); ++k)
        wanted.push_back(int(s.by[k].labels.indexOf(key.value(qsizetype(k)))));
    std::vector<GroupRace> out;
    for (std::size_t i = 0; i < facts.runners.size(); ++i) {
        if (!s.in[i])
            continue;
        bool match = true;
        for (std::size_t k = 0; k < s.by.size() && match; ++k)
            match = s.by[k].group[i] == wanted[k];
        if (!match)
            continue;
        const Runner& x = facts.runners[i];
        if (out.empty() || out.back().race != x.race)
            out.push_back({x.race, {}});
        count(out.back().counts, x, facts.races[std::size_t(x.race)]);
        out.back().counts.races = 1;
    }
    return out;
}

} // namespace ts::stats

#include "analysis/backtest/count.h"

#include "analysis/prediction/prediction.h"
#include "analysis/tickets.h"
#include "datastore/codetables.h"
#include "datastore/horsefile.h"
#include "datastore/racecard.h"
#include "datastore/standardtime.h"
#include "datastore/results.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ts::backtest {

// Indexed directly by the enum value, so the texts must stand in the order of Mark, and MarkCount
// itself must not be passed. The table is static because callers get a reference into it.
const QString& markText(Mark m)
{
    static const std::array<QString, MarkCount> texts = {
        u"◎"_s, u"○"_s, u"▲"_s,
        u"△"_s, u"Ｘ"_s, QString(),
    };
    return texts[std::size_t(m)];
}

QString whyText(Why why)
{
    switch (why) {
    case Why::NoResultsRecord: return u"成績レコードなし"_s;
    case Why::FieldSize: return u"出走頭数が読めない"_s;
    case Why::Payouts: return u"払戻が読めない"_s;
    case Why::Places: return u"着順が読めない"_s;
    case Why::OutsideField: return u"着順・馬番が出走頭数を超える"_s;
    case Why::CardRecord: return u"出馬表が途中で切れている"_s;
    case Why::HorseRecords: return u"馬ﾌｧｲﾙが途中で切れている"_s;
    case Why::DayFiles: return u"出馬表・馬ﾌｧｲﾙが開けない"_s;
    case Why::NoDate: return u"日付が読めない"_s;
    case Why::NoRaces: return u"レースなし"_s;
    }
    // Reached only for a value outside the enum. With no default case above, a compiler that
    // checks enum switches can point out a new Why that has no text yet.
    return {};
}

// Sums field by field, so a counter newly added to Figures needs a line here too, or totals will
// silently lack it.
void add(Figures& into, const Figures& f)
{
    into.races += f.races;
    into.noQuinellaPool += f.noQuinellaPool;
    for (std::size_t m = 0; m < into.marks.size(); ++m) {
        into.marks[m].runners += f.marks[m].runners;
        into.marks[m].wins += f.marks[m].wins;
        into.marks[m].top2 += f.marks[m].top2;
        into.marks[m].top3 += f.marks[m].top3;
        into.marks[m].winPayback += f.marks[m].winPayback;
    }
    // The pairs hold pointers, so copying them in the loop is harmless and the sums still land in
    // `into`.
    for (auto [a, b] : {std::pair{&into.win, &f.win}, std::pair{&into.quinella, &f.quinella},
                        std::pair{&into.favouriteWin, &f.favouriteWin},
                        std::pair{&into.favouriteQuinella, &f.favouriteQuinella}}) {
        a->tickets += b->tickets;
        a->hits += b->hits;
        a->stake += b->stake;
        a->payback += b->payback;
    }
}
namespace {

// Compares with the five real marks only. Any other text, the empty one included, becomes NoMark,
// so the result can always be used as an index into Figures::marks.
Mark markOf(const QString& text)
{
    for (int m = Honmei; m < NoMark; ++m)
        if (text == markText(Mark(m)))
            return Mark(m);
    return NoMark;
}

// What one race pays on the tickets the backtest buys.
struct RacePays {
    struct Win {
        int horse;
        long long yen;
    };
    struct Quinella {
        int a, b;
        long long yen;
    };
    std::vector<Win> win;
    std::vector<Quinella> quinella;
};

// The win and quinella entries of the race; none when one of them cannot be read. A first number
// of 0 is an entry that pays nothing (no winner), so its amount is not needed.
std::optional<RacePays> readPaid(const RecordFile* f, int race)
{
    const auto stored = results::readWinAndQuinella(f, race);
    if (!stored)
        return std::nullopt;
    RacePays paid;
    for (int i = 0; i < stored->wins; ++i) {
        const auto [horse, none, yen] = stored->win[std::size_t(i)];
        if (!horse || (*horse != 0 && !yen))
            return std::nullopt;
        if (*horse != 0)
            paid.win.push_back({*horse, *yen});
    }
    for (int i = 0; i < stored->quinellas; ++i) {
        const auto [a, b, yen] = stored->quinella[std::size_t(i)];
        if (!a || (*a != 0 && (!b || !yen)))
            return std::nullopt;
        if (*a != 0)
            paid.quinella.push_back({*a, *b, *yen});
    }
    return paid;
}

// Books one ticket of Stake yen. Payouts are per 100 yen, the same as Stake, so the amount goes in
// unscaled: a hit paying 350 adds 100 to stake and 350 to payback, a miss adds 100 and 0.
void buy(TicketCounts& t, long long payback, bool hit)
{
    ++t.tickets;
    t.stake += Stake;
    t.payback += payback;
    t.hits += hit ? 1 : 0;
}

// Goes through all the entries without stopping at the first match. Several entries for one horse
// add up their yen but still make one ticket and one hit.
void buyWin(TicketCounts& t, const RacePays& paid, int horse)
{
    long long yen = 0;
    bool hit = false;
    for (const RacePays::Win& w : paid.win)
        if (w.horse == horse) {
            yen += w.yen;
            hit = true;
        }
    buy(t, yen, hit);
}

// A quinella ignores the order of finish, so a ticket on 3 and 7 matches a payout stored as 7 and
// 3.
void buyQuinella(TicketCounts& t, const RacePays& paid, int a, int b)
{
    long long yen = 0;
    bool hit = false;
    for (const RacePays::Quinella& q : paid.quinella)
        if ((q.a == a && q.b == b) || (q.a == b && q.b == a)) {
            yen += q.yen;
            hit = true;
        }
    buy(t, yen, hit);
}


} // namespace

// Reads race `race` of the day open in `files` into `traits` and, when it passes the filter,
// counts it into `one`; the reason when it cannot be read.
std::optional<Why> countRace(const FileTable& files, const standard::Times& times, int race, const Filter& filter,
                             int date, RaceTraits& traits, Figures& one, Outcome& outcome)
{
    const RecordFile& cardFile = files.at(CardFileNo);
    const RecordFile* res = files.file(ResultsFileNo);
    if (!results::hasRace(res, race))
        return Why::NoResultsRecord;
    if (cardFile.eofAt(card::raceBase(race) + card::Runners.pos + card::Runners.bytes - 1))
        return Why::CardRecord;
    const int runners = card::runnersOf(cardFile, race);
    if (runners < 1)
        return Why::FieldSize;
    // The last byte of the last runner's entry must be there.
    if (cardFile.eofAt(card::entryBase(race, runners) + card::TrainerCode.pos + card::TrainerCode.bytes - 1))
        return Why::CardRecord;
    const RecordFile& horseFile = files.at(HorseFileNo);
    if (horseFile.eofAt(horse::recordBase(card::horseIndex(cardFile, race, runners)) + horse::RecordSize))
        return Why::HorseRecords;
    const std::optional<RacePays> paid = readPaid(res, race);
    if (!paid)
        return Why::Payouts;
    // A results file of another field (or of nines) would pay tickets no runner of the card holds.
    const auto inField = [&](int horse) { return horse >= 1 && horse <= runners; };
    for (const RacePays::Win& w : paid->win)
        if (!inField(w.horse))
            return Why::OutsideField;
    for (const RacePays::Quinella& q : paid->quinella)
        if (!inField(q.a) || !inField(q.b))
            return Why::OutsideField;

    std::array<int, card::MaxRunners + 1> place{};
    std::array<std::pair<int, int>, card::MaxRunners> favourites{}; // (popularity, horse), readable ranks only
    int ranked = 0;
    for (int n = 1; n <= runners; ++n) {
        const qint64 line = results::lineBase(race, n);
        const auto p = res->number(results::LinePlace, line);
        if (!p)
            return Why::Places;
        if (*p > runners)
            return Why::OutsideField;
        place[std::size_t(n)] = *p;
        const int popularity = res->number(results::LinePopularity, line).value_or(0);
        if (popularity >= 1 && popularity <= card::MaxRunners)
            favourites[std::size_t(ranked++)] = {popularity, n};
    }

    const qint64 base = card::raceBase(race);
    traits.date = date;
    traits.courseCode = cardFile.text(card::Course, base);
    traits.track = cardFile.text(card::Track, base);
    traits.distance = cardFile.number(card::Distance, base).value_or(0);
    traits.category = cardFile.text(card::Category, base);
    const std::optional<Field> classField = classFieldFor(traits.category);
    traits.classCode = classField ? cardFile.text(*classField, base) : QString();
    traits.runners = runners;
    traits.going = res->text(results::Going, results::raceBase(race));
    if ((filter.surface && groupOf(Key::Surface, traits).order != *filter.surface)
        || (filter.distance && groupOf(Key::Distance, traits).order != *filter.distance)
        || (filter.raceClass && groupOf(Key::Class, traits).order != *filter.raceClass)) {
        outcome = Outcome::FilteredOut;
        return std::nullopt;
    }

    // The board's prediction of the race: its recommended order, which gives the marks, is all that
    // is needed.
    const tickets::Order order = prediction::recommended(cardFile, horseFile, times, race);
    std::array<Mark, card::MaxRunners + 1> mark;
    mark.fill(NoMark);
    for (int p = 1; p < int(order.size()); ++p)
        if (const int n = order[std::size_t(p)]; n != prediction::NoRunner)
            mark[std::size_t(n)] = markOf(prediction::markOfPlace(p));
    one.races = 1;
    for (int n = 1; n <= runners; ++n) {
        MarkCounts& m = one.marks[std::size_t(mark[std::size_t(n)])];
        const int p = place[std::size_t(n)];
        ++m.runners;
        m.wins += p == 1 ? 1 : 0;
        m.top2 += p >= 1 && p <= 2 ? 1 : 0;
        m.top3 += p >= 1 && p <= 3 ? 1 : 0;
        for (const RacePays::Win& w : paid->win)
            if (w.horse == n)
                m.winPayback += w.yen;
    }
    for (const int horse : tickets::win(order))
        buyWin(one.win, *paid, horse);
    // A results file without a quinella payout knows no pool, not a pool that paid nothing: no
    // quinella is bought, and the race is counted as one without it.
    const bool quinellaPool = !paid->quinella.empty();
    one.noQuinellaPool = quinellaPool ? 0 : 1;
    if (quinellaPool)
        for (const tickets::Pair& pair : tickets::quinella(order, runners))
            buyQuinella(one.quinella, *paid, pair.first, pair.second);

    std::sort(favourites.begin(), favourites.begin() + ranked); // a shared rank goes to the lower number first
    if (ranked >= 1)
        buyWin(one.favouriteWin, *paid, favourites[0].second);
    if (quinellaPool && ranked >= 2 && runners >= tickets::QuinellaField)
        buyQuinella(one.favouriteQuinella, *paid, favourites[0].second, favourites[1].second);
    outcome = Outcome::Counted;
    return std::nullopt;
}
} // namespace ts::backtest

#include "datastore/results.h"

#include "datastore/racecard.h"

namespace ts::results {

bool hasRace(const RecordFile* f, int race)
{
    return f && f->isOpen() && race >= 1 && !f->eofAt(raceBase(race) + PayoutsEnd);
}

Particulars readParticulars(const RecordFile& f, int race)
{
    const qint64 b = raceBase(race);
    const auto d = [&](const Field& field) { return Digits::read(f, field, b); };
    return {d(Year), d(Month), d(Day), d(RaceNo), f.text(RaceName, b), d(Edition),
            f.text(Weather, b), f.text(Going, b), d(Runners)};
}

ResultLine readLine(const RecordFile& f, int race, int horse)
{
    const qint64 b = lineBase(race, horse);
    const auto d = [&](const Field& field) { return Digits::read(f, field, b); };
    ResultLine l;
    l.frame = d(LineFrame);
    l.place = d(LinePlace);
    l.timeMin = d(LineTimeMin);
    l.timeSec = d(LineTimeSec);
    l.timeTenth = d(LineTimeTenth);
    l.weight = d(LineWeight);
    l.bodyWeight = d(LineBodyWeight);
    for (std::size_t k = 0; k < LineCorner.size(); ++k)
        l.corner[k] = d(LineCorner[k]);
    l.last3FSec = d(LineLast3FSec);
    l.last3FTenth = d(LineLast3FTenth);
    l.popularity = d(LinePopularity);
    return l;
}

namespace {

// A second entry of a pool is there when its first number reads other than 0.
bool present(const RecordFile* f, qint64 base, const Field& first) { return f->number(first, base).value_or(0) != 0; }

} // namespace

std::optional<Payouts> readPayouts(const RecordFile* f, int race)
{
    if (!hasRace(f, race))
        return std::nullopt;
    const qint64 b = raceBase(race);
    auto present = [&](const Field& first) { return results::present(f, b, first); };
    auto one = [&](const Field& horse, const Field& pay) { return Paid{f->text(horse, b), {}, f->text(pay, b)}; };
    auto two = [&](const Field& a, const Field& c, const Field& pay) {
        return Paid{f->text(a, b), f->text(c, b), f->text(pay, b)};
    };
    Payouts p;
    p.win.push_back(one(WinHorse, WinPay));
    if (present(Win2Horse))
        p.win.push_back(one(Win2Horse, Win2Pay));
    for (std::size_t i = 0; i < PlaceHorse.size(); ++i)
        p.place.push_back(one(PlaceHorse[i], PlacePay[i]));
    p.bracket.push_back(two(WakuA, WakuB, WakuPay));
    if (present(Waku2A))
        p.bracket.push_back(two(Waku2A, Waku2B, Waku2Pay));
    p.quinella.push_back(two(UmaA, UmaB, UmaPay));
    if (present(Uma2A))
        p.quinella.push_back(two(Uma2A, Uma2B, Uma2Pay));
    return p;
}

std::optional<WinAndQuinella> readWinAndQuinella(const RecordFile* f, int race)
{
    if (!hasRace(f, race))
        return std::nullopt;
    const qint64 b = raceBase(race);
    const auto number = [&](const Field& field) { return f->number(field, b); };
    WinAndQuinella p;
    p.win[p.wins++] = {number(WinHorse), {}, number(WinPay)};
    if (present(f, b, Win2Horse))
        p.win[p.wins++] = {number(Win2Horse), {}, number(Win2Pay)};
    p.quinella[p.quinellas++] = {number(UmaA), number(UmaB), number(UmaPay)};
    if (present(f, b, Uma2A))
        p.quinella[p.quinellas++] = {number(Uma2A), number(Uma2B), number(Uma2Pay)};
    return p;
}

std::optional<era::DateKey> dayDate(const RecordFile* f)
{
    for (int r = 1; r <= card::MaxRaces && hasRace(f, r); ++r) {
        const qint64 b = raceBase(r);
        if (const auto key = era::dateKey(f->text(Year, b) + f->text(Month, b) + f->text(Day, b)))
            return key;
    }
    return std::nullopt;
}

} // namespace ts::results

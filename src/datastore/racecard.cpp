#include "datastore/racecard.h"

#include "datastore/codetables.h"
#include "datastore/digits.h"

namespace ts::card {

bool boardHasRace(const RecordFile& f, int race)
{
    if (race < 1 || race > MaxRaces)
        return false;
    if (race <= 8)
        return f.isOpen();
    return !f.eofAt(BoardProbe[std::size_t(race - 9)]);
}

RaceHeader readHeader(const RecordFile& f, int race)
{
    const qint64 b = raceBase(race);
    RaceHeader h;
    h.course = f.text(Course, b);
    h.year = f.text(Year, b);
    h.kai = dayNumberText(f.text(Kai, b));
    h.nithi = dayNumberText(f.text(Nithi, b));
    h.name = f.text(RaceName, b);
    h.category = f.text(Category, b);
    h.weightRule = f.text(WeightRule, b);
    if (const auto field = classFieldFor(h.category))
        h.classCode = f.text(*field, b);
    h.distance = f.text(Distance, b);
    h.track = f.text(Track, b);
    h.runnersText = f.text(Runners, b);
    h.runners = runnersOf(f, race);
    return h;
}

RunnerEntry readEntry(const RecordFile& f, int race, int runner)
{
    const qint64 b = entryBase(race, runner);
    return {f.text(Sex, b),        f.text(Weight, b),      f.text(WeightKg, b),
            f.text(WeightTenths, b), f.text(JockeyCode, b), f.text(TrainerCode, b)};
}

int runnersOf(const RecordFile& f, int race)
{
    const int n = f.number(Runners, raceBase(race)).value_or(0);
    return std::min(n, MaxRunners);
}

qint64 horseIndex(const RecordFile& card, int race, int runner)
{
    qint64 index = 0;
    for (int r = 1; r < race; ++r)
        index += runnersOf(card, r);
    return index + runner - 1;
}

} // namespace ts::card

#pragma once
// A simulated racing season: a pool of horses with lasting ability runs race day after race day at
// the meetings of 1996, so that every past run in a horse file is the result of an earlier race and
// the prediction has signal. Both the test fixtures' sample day and the demo data root come from it.
// Everything is drawn from one seeded generator with hand-written distributions: the same seed gives
// the same season on every platform.
#include "model/writers.h"

#include <QDate>

#include <vector>

namespace ts::model {

// One simulated race day: its card and horse records as they stood on the morning of the day, and
// the official results of its races.
struct SimDay {
    QDate date;
    bool filed = true; // false for the days whose archives wait in lzh/
    RaceDay day;
    std::vector<RaceResult> results;
};

struct Season {
    std::vector<Person> jockeys;  // about 150, a few codes twice (the later record is current)
    std::vector<Person> trainers; // about 200, a few codes twice
    StandardTable standardTimes;
    // The days kept for output, in date order: 24 filed days (中山, 阪神, 東京, 京都; one of 11
    // races and one of 9) and the three days of 19 October 1996 (東京, 京都 and 福島).
    std::vector<SimDay> days;
};

// Realistic standard times: 東京 turf 1600 m 1:34.0, 中山 dirt 1800 m 1:54.0, 京都 turf 1200 m 1:08.5.
StandardTable realisticStandardTimes();

// The season of `seed`, simulated afresh.
Season simulateSeason(quint32 seed);
// The same, computed once per seed and process.
const Season& season(quint32 seed);

} // namespace ts::model

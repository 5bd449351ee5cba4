#pragma once
// Small race days for the backtest's tests, whose figures are counted by hand.
#include "support/fixtureroot.h"

namespace ts::fixture {

// Results with finishing places and popularity ranks by horse number.
RaceResult result(const std::vector<int>& places, const std::vector<int>& popularity);
// A race day at racecourse `course` ("05"), meeting `kai`, day `nithi`.
RaceDay dayAt(const char* course, const char* kai, const char* nithi, std::vector<Race> races);
// Runners ranked 1, 2, ... n by the prediction, for any field size: runner k's one past run is
// half a second slower than runner k - 1's.
Race rankedField(int n, const char* track, const char* distance, const char* category, const char* classCode);
// Results of a field of n where `winner` wins and the others follow in number order; popularity
// 1 goes to `favourite`, the rest in number order. 単勝 `winPay`, quinella of the first two 600.
RaceResult resultOf(int n, int winner, int favourite, long long winPay, const char* going, const char* month);

// Two days of four races that differ in every trait a breakdown groups by, counted by hand:
//   96東京31, 5 October: R1 turf 1600 m 500万 8 runners 良, ◎ (1) wins 250, favourite 1;
//                        R2 dirt 1200 m 未勝利 10 runners 稍重, 3 wins 700, favourite 2.
//   96中山41, 5 December: R1 steeplechase 3000 m 13 runners 重, 1 wins 310, favourite 1;
//                        R2 turf 2000 m オープン 17 runners 不良, 2 wins 400, favourite 1.
struct MixedDays {
    RaceDay tokyo = dayAt("05", "3", "1",
                          {rankedField(8, "11", "1600", "13", "005"), rankedField(10, "23", "1200", "12", "703")});
    RaceDay nakayama = dayAt("06", "4", "1",
                             {rankedField(13, "51", "3000", "18", "   "), rankedField(17, "17", "2000", "13", "999")});
    std::vector<RaceResult> tokyoResults = {resultOf(8, 1, 1, 250, "1", "10"), resultOf(10, 3, 2, 700, "2", "10")};
    std::vector<RaceResult> nakayamaResults = {resultOf(13, 1, 1, 310, "3", "12"), resultOf(17, 2, 1, 400, "4", "12")};
    bool file(FixtureRoot& root) const
    {
        return root.fileDay(tokyo, tokyoResults) && root.fileDay(nakayama, nakayamaResults);
    }
};

} // namespace ts::fixture

#pragma once
// Whole racing seasons from 1996 (or another first year) on, written race day by race day into a data root: about 288 race
// days a year at the ten racecourses, twelve races a day, with the jockey, trainer and standard-time
// files of the same simulated world. The model is described in tools/sampledata/MODEL.md. Each day
// is written as soon as it has been run and then forgotten, so memory does not grow with the days.
#include <QString>

namespace ts::model {

inline constexpr int FirstSeason = 1996;    // the first year by default
inline constexpr int EarliestFirstYear = 1986, LatestFirstYear = 2030;
inline constexpr int MaxSeasons = 40;
inline constexpr int LatestSeason = 2068;   // the files keep two-digit years: 69 is 1969 again
inline constexpr int MaxArchiveSeasons = 4; // race-data archives are found as "9*.lzh": 1990 to 1999

struct SeasonsOptions {
    int seasons = 1;
    quint32 seed = 1996;
    bool archives = false; // the days as race-data and results archives in lzh/ instead of filed
    int firstYear = FirstSeason;
};

// Why `options` cannot be written (a message naming the limit); empty when they can.
QString seasonsProblem(const SeasonsOptions& options);

// What was written, and what the favourite of the betting did, for the generator's report.
struct SeasonsSummary {
    int days = 0, races = 0, runs = 0, jumps = 0, turf = 0, dirt = 0;
    int minField = 99, maxField = 0;
    int favouriteWins = 0;              // races won by popularity rank 1
    long long favouriteWinReturn = 0;   // yen paid back on 100 yen to win on it in every race
    long long bytes = 0;                // of the day files (or archives)
};

// Writes the seasons into `dir` (which must be empty or missing), with its demo marker. False with
// *error set when something failed.
bool writeSeasons(const QString& dir, const SeasonsOptions& options, SeasonsSummary* summary, QString* error);

// The payout per 100 yen of a pari-mutuel pool: what is left after `takeout` shared by the stake
// on the winning combination, both as shares of the pool; rounded down to 10 yen, at least 100 yen.
long long poolPayout(double takeout, double winningShare);
// The place payout per 100 yen: the pool less takeout and the stakes on the `placed` horses is
// shared equally between them, then by the stake on each (shares of the pool).
long long placePayout(double takeout, double stakeOnHorse, double stakeOnAllPlaced, int placed);

} // namespace ts::model

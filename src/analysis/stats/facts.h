#pragma once
// The facts of every runner of every filed race with results, as the statistics group them: read
// once from the day files through the datastore's readers, kept in plain arrays (names by index), and
// kept beside the tree in a cache file that is read back and brought up to date day by day, so that a
// later run reads only the days whose files changed.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace ts::stats {

// A number the files do not give.
inline constexpr std::int16_t None = INT16_MIN;
// The previous run of a horse without one (interval, last place, distance change, body change).
inline constexpr std::int16_t Debut = INT16_MIN + 1;

// One runner with a finishing place. Runners without one (scratched, 中止, a blank result line)
// are left out of every count: they are counted in `Facts::unplaced`, not here.
struct Runner {
    std::int32_t race = 0;                                         // index into Facts::races
    std::int32_t jockey = -1, trainer = -1, sire = -1, damSire = -1, owner = -1; // Facts::names; -1 none
    std::int32_t winPay = 0, placePay = 0;                         // yen paid back on 100 yen
    std::int16_t carried = None;                                   // tenths of a kilogram
    std::int16_t body = None;                                      // kg
    std::int16_t bodyChange = None;                                // kg against the previous run
    std::int16_t interval = None;                                  // days since the previous run
    std::int16_t lastPlace = None;                                 // the previous run's place
    std::int16_t lastDistance = None;                              // the previous run's metres
    std::uint8_t number = 0, frame = 0, place = 0, popularity = 0; // popularity 0: none
    std::uint8_t age = 0;                                          // 0: none
    std::uint8_t sex = 0;                                          // the card's code 1 牡, 2 牝, 3 騙; 0 other
    std::uint8_t mark = 0;                                         // backtest::Mark of the prediction
    std::uint8_t pad = 0;
};

// One race with results: what the race keys read, as the card and results files hold it.
struct Race {
    std::int32_t date = 0; // era::dateKey of the race; 0 none
    std::int32_t day = 0;  // index into Facts::days
    std::int16_t distance = 0;
    std::uint8_t race = 0, runners = 0; // the card's field size, runners without a place included
    char course[2]{}, track[2]{}, category[2]{}, classCode[3]{}, going = ' ';
    std::uint8_t placePool = 0; // its results hold place payouts; without (a day imported without a
                                // payouts file) its runners stake nothing on a place ticket
    std::uint8_t pad = 0;
};

struct Day {
    QString name; // the card file's name, as the board and `race` take it
    QString course; // the racecourse name of its card
};

struct Facts {
    std::vector<Day> days;       // in date order
    std::vector<Race> races;     // day by day, race by race
    std::vector<Runner> runners; // race by race, by horse number
    std::vector<QString> names;  // people, sires, owners, without their padding
    int unplaced = 0;            // runners of counted races without a finishing place
    int skippedRaces = 0;        // races announced that could not be read (no results record, cut files)
    QStringList unreadable;      // "path (reason)": folders and files of the tree there but unreadable
    int daysRead = 0;            // days read from their files this time (the rest came from the cache)
};

// The cache file in the data root.
inline const char* const CacheName = "stats.cache";

struct LoadOptions {
    bool useCache = true; // read and write the cache file
    // Called with the days done and the days to read; returning false stops, and the load fails.
    std::function<bool(int done, int total)> onProgress;
};

enum class LoadResult { Loaded, NoReferenceFiles, Stopped };

// Every filed day with results of the data root set by ts::root::set. The cache is used when it is
// there and written when anything changed; a cache that cannot be written only costs time.
LoadResult load(Facts& facts, const LoadOptions& options = {});

} // namespace ts::stats

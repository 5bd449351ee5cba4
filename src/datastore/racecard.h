#pragma once
// Race-card file (".dat"): one 584-byte record per race, race 1 first; up to 18 runner entries of
// 23 bytes from position 178.
#include "platform/recordfile.h"

#include <QString>

#include <array>
#include <optional>

namespace ts::card {

inline constexpr int RecordSize = 584;
inline constexpr int MaxRaces = 12;
inline constexpr int MaxRunners = 18;
inline constexpr int EntryStart = 178;
inline constexpr int EntrySize = 23;

// Race record (1-based positions).
inline constexpr Field Course = digits(1, 2);
inline constexpr Field Year = digits(3, 2);
inline constexpr Field Kai = digits(5, 1);
inline constexpr Field Nithi = digits(6, 1);
inline constexpr Field RaceName = text(18, 12, 24);
inline constexpr Field RaceName7 = text(18, 7, 14); // the race-day card's part of the name
inline constexpr Field Category = digits(81, 2);
inline constexpr Field WeightRule = digits(86, 1);
inline constexpr Field Class11 = digits(87, 3);
inline constexpr Field Class1213 = digits(90, 3);
inline constexpr Field Class14 = digits(93, 3);
inline constexpr Field Distance = digits(99, 4);
inline constexpr Field DistanceHundreds = digits(99, 2);
inline constexpr Field Track = digits(103, 2);
inline constexpr Field Runners = digits(106, 2);

// Runner entry (0-based offsets).
inline constexpr Field Sex = digits(0, 1);
inline constexpr Field Weight = digits(2, 3); // tenths of a kilogram: "555" is 55.5 kg
inline constexpr Field WeightKg = digits(2, 2);
inline constexpr Field WeightTenths = digits(4, 1);
inline constexpr Field JockeyCode = digits(5, 4);
inline constexpr Field TrainerCode = digits(10, 4);

// Base to add to a record field's position, and to an entry field's offset.
constexpr qint64 raceBase(int race) { return qint64(race - 1) * RecordSize; }
constexpr qint64 entryBase(int race, int runner) { return raceBase(race) + EntryStart + qint64(runner - 1) * EntrySize; }

// Where the runner board tests for end of file to learn whether races 9 to 12 exist.
inline constexpr std::array<qint64, 4> BoardProbe = {4700, 5300, 5900, 6500};
// Races 1 to 8 are taken as present; 9 to 12 when their probe position is inside the file.
bool boardHasRace(const RecordFile& f, int race);

struct RaceHeader {
    QString course, year;
    QString kai, nithi; // as numbers ("11" for the stored "B"), else as stored
    QString name;     // 12 characters
    QString category, weightRule;
    QString classCode; // from the field the category selects; empty when none
    QString distance;  // four digits as stored
    QString track;
    QString runnersText; // two characters as stored
    int runners = 0;     // 0 when the field holds no number; never above 18
};
RaceHeader readHeader(const RecordFile& f, int race);

struct RunnerEntry {
    QString sex;
    QString weight;     // three characters, tenths of a kilogram
    QString weightKg, weightTenths;
    QString jockeyCode, trainerCode; // four characters each, compared as bytes by the lookup
};
RunnerEntry readEntry(const RecordFile& f, int race, int runner);

// Field size of `race` (position 106) as a number: 0 when it holds none, at most 18.
int runnersOf(const RecordFile& f, int race);
// 0-based record index of runner n of race r in the horse file.
qint64 horseIndex(const RecordFile& card, int race, int runner);

} // namespace ts::card

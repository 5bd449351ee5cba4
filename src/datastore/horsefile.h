#pragma once
// Horse file (".ddt"): one 1825-byte record per runner, in race-card order (the runners of race 1,
// then race 2, ...); five past runs of 136 bytes from position 638, run 1 the most recent.
#include "datastore/digits.h"
#include "platform/recordfile.h"

#include <QString>

#include <array>
#include <optional>

namespace ts::horse {

inline constexpr int RecordSize = 1825;
inline constexpr int StatsStart = 362;
inline constexpr int StatsSize = 12;
inline constexpr int RunsStart = 638;
inline constexpr int RunSize = 136;

// Runner record (1-based positions).
inline constexpr Field Name = text(10, 9, 18);
inline constexpr Field Owner = text(90, 9, 18);
inline constexpr Field Coat = digits(132, 2);
inline constexpr Field BirthYear = digits(134, 2);
inline constexpr Field BirthMonth = digits(136, 2);
inline constexpr Field BirthDay = digits(138, 2);
inline constexpr Field Sire = text(191, 9, 18);
inline constexpr Field Dam = text(227, 20, 36);
inline constexpr Field DamSire = text(263, 20, 36);
inline constexpr Field DamDam = text(299, 20, 36);

// Past run (0-based offsets inside the 136-byte entry).
inline constexpr Field RunCourse = digits(0, 2);
inline constexpr Field RunYear = digits(2, 2);
inline constexpr Field RunKai = digits(4, 1);
inline constexpr Field RunNithi = digits(5, 1);
inline constexpr Field RunUmaBan = digits(8, 2);
inline constexpr Field RunMonth = digits(10, 2);
inline constexpr Field RunDay = digits(12, 2);
inline constexpr Field RunClass = digits(14, 3);
inline constexpr Field RunDistance = digits(17, 4);
inline constexpr Field RunTrack = digits(21, 2);
inline constexpr Field RunRaceName = text(23, 3, 6);
inline constexpr Field RunGrade = digits(29, 1);
inline constexpr Field RunWeather = digits(30, 1);
inline constexpr Field RunGoing = digits(31, 1);
inline constexpr Field RunRunners = digits(32, 2);
inline constexpr Field RunOtherHorse = text(34, 36, 36); // half-width in the data: 36 bytes
inline constexpr Field RunOtherHorse9 = text(34, 9, 9);
inline constexpr Field RunWinnerTime = digits(70, 4);
inline constexpr Field RunFrame = digits(74, 1);
inline constexpr Field RunPlace = digits(77, 2);
inline constexpr Field RunTime = digits(80, 4);
inline constexpr Field RunTimeMin = digits(80, 1);
inline constexpr Field RunTimeSec = digits(81, 2);
inline constexpr Field RunTimeTenth = digits(83, 1);
inline constexpr Field RunWeight = digits(84, 3); // tenths of a kilogram
inline constexpr Field RunWeightKg = digits(84, 2);
inline constexpr Field RunWeightTenth = digits(86, 1);
inline constexpr Field RunBodyWeight = digits(87, 3);
inline constexpr std::array<Field, 4> RunCorner = {digits(90, 2), digits(92, 2), digits(94, 2), digits(96, 2)};
inline constexpr Field RunLast3F = digits(101, 3);
inline constexpr Field RunLast3FSec = digits(101, 2);
inline constexpr Field RunLast3FTenth = digits(103, 1);
inline constexpr Field RunJockey = text(104, 16, 16); // half-width in the data: 16 bytes
inline constexpr Field RunJockey7 = text(104, 7, 7);
inline constexpr Field RunPopularity = digits(120, 2);

constexpr qint64 recordBase(qint64 index) { return index * RecordSize; }
// Base to add to a past-run offset (run 1 to 5).
constexpr qint64 runBase(qint64 index, int run) { return recordBase(index) + RunsStart + qint64(run - 1) * RunSize; }
// Base of statistics entry k (1 to 23): four counts of three digits at offsets 0, 3, 6, 9.
constexpr qint64 statsBase(qint64 index, int k) { return recordBase(index) + StatsStart + qint64(k - 1) * StatsSize; }

// The fields of a past run the prediction scores it by, read without the rest: the prediction
// scores every run of every runner, the windows one run at a time.
struct RunScoring {
    QString course, track, classCode; // codes
    Digits distance;
    Digits timeMin, timeSec, timeTenth;
    Digits weight;                    // tenths of a kilogram
    Digits bodyWeight;
};
// Scoring fields of past run `run` (1 to 5) of the runner record at `index`.
RunScoring readRunScoring(const RecordFile& f, qint64 index, int run);

// One past run as the windows read it: the scoring fields and the rest, codes and names as read,
// digit fields both as read and as numbers. A run that is not there (a horse with fewer than five
// runs, a file that ended) reads as blanks, or as nothing where the file ends.
struct PastRun : RunScoring {
    QString grade, weather, going; // codes
    // Names as their CP932 bytes, decoded only where they are shown.
    QByteArray raceName;                 // 3 characters
    QByteArray otherHorse, otherHorse9;  // 36 and the first 9 characters
    QByteArray jockey, jockey7;          // 16 and the first 7 characters
    QString winnerTime, time;         // 4 characters each: minutes, seconds, tenths
    Digits year, kai, nithi, umaBan, month, day, runners, frame, place, popularity;
    Digits weightKg, weightTenth; // the carried weight's kilograms and tenths
    std::array<Digits, 4> corner;         // 0: not placed there
    Digits last3FSec, last3FTenth;
};
// Past run `run` (1 to 5) of the runner record at `index`.
PastRun readPastRun(const RecordFile& f, qint64 index, int run);

// Four counts (firsts, seconds, thirds, fourth or worse) of a 12-byte statistics entry at `base`;
// a count without digits reads 0.
std::array<int, 4> counts(const RecordFile& f, qint64 base);

} // namespace ts::horse

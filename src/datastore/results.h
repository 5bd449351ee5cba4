#pragma once
// Results file (".sei"): one 1323-byte record per race, race 1 first; payouts from position 176 and
// result lines of 52 bytes from position 386, line n for horse number n.
#include "datastore/digits.h"
#include "datastore/era.h"
#include "platform/recordfile.h"

#include <QString>

#include <array>
#include <optional>

namespace ts::results {

inline constexpr int RecordSize = 1323;
inline constexpr int LinesStart = 386;
inline constexpr int LineSize = 52;

// Race record (1-based positions).
inline constexpr Field Course = digits(1, 2);
inline constexpr Field Year = digits(3, 2);
inline constexpr Field Kai = digits(5, 1);
inline constexpr Field Nithi = digits(6, 1);
inline constexpr Field RaceNo = digits(7, 2);
inline constexpr Field Month = digits(9, 2);
inline constexpr Field Day = digits(11, 2);
inline constexpr Field RaceName = text(29, 30, 60);
inline constexpr Field Edition = digits(89, 3);
inline constexpr Field Weather = digits(93, 1);
inline constexpr Field Going = digits(94, 1);
inline constexpr Field Runners = digits(95, 2);
inline constexpr Field WinHorse = digits(176, 2);
inline constexpr Field WinPay = digits(178, 7);
inline constexpr Field Win2Horse = digits(185, 2);
inline constexpr Field Win2Pay = digits(187, 7);
inline constexpr std::array<Field, 3> PlaceHorse = {digits(203, 2), digits(212, 2), digits(221, 2)};
inline constexpr std::array<Field, 3> PlacePay = {digits(205, 7), digits(214, 7), digits(223, 7)};
inline constexpr Field WakuA = digits(248, 1);
inline constexpr Field WakuB = digits(249, 1);
inline constexpr Field WakuPay = digits(250, 7);
inline constexpr Field Waku2A = digits(257, 1);
inline constexpr Field Waku2B = digits(258, 1);
inline constexpr Field Waku2Pay = digits(259, 7);
inline constexpr Field UmaA = digits(275, 2);
inline constexpr Field UmaB = digits(277, 2);
inline constexpr Field UmaPay = digits(279, 8);
inline constexpr Field Uma2A = digits(287, 2);
inline constexpr Field Uma2B = digits(289, 2);
inline constexpr Field Uma2Pay = digits(291, 8);
inline constexpr int PayoutsEnd = 298; // last byte of the payout block

// Result line (0-based offsets).
inline constexpr Field LineFrame = digits(0, 1);
inline constexpr Field LinePlace = digits(3, 2);
inline constexpr Field LineTime = digits(9, 4);
inline constexpr Field LineTimeMin = digits(9, 1);
inline constexpr Field LineTimeSec = digits(10, 2);
inline constexpr Field LineTimeTenth = digits(12, 1);
inline constexpr Field LineWeight = digits(13, 3);
inline constexpr Field LineBodyWeight = digits(16, 3);
inline constexpr std::array<Field, 4> LineCorner = {digits(19, 2), digits(21, 2), digits(23, 2), digits(25, 2)};
inline constexpr Field LineLast3F = digits(30, 3);
inline constexpr Field LineLast3FSec = digits(30, 2);
inline constexpr Field LineLast3FTenth = digits(32, 1);
inline constexpr Field LinePopularity = digits(50, 2);

constexpr qint64 raceBase(int race) { return qint64(race - 1) * RecordSize; }
constexpr qint64 lineBase(int race, int horse) { return raceBase(race) + LinesStart + qint64(horse - 1) * LineSize; }

// The record of `race` reaches at least to the end of its payout block (a read there cannot fail).
bool hasRace(const RecordFile* f, int race);

// The particulars of a race: when it was run and how.
struct Particulars {
    Digits year, month, day, raceNo; // year: the last two digits
    QString name;                    // 30 characters
    Digits edition;                  // 0: none
    QString weather, going;          // codes
    Digits runners;
};
// Particulars of `race`; check hasRace() first.
Particulars readParticulars(const RecordFile& f, int race);

// The result line of one runner, every field a digit field.
struct ResultLine {
    Digits frame, place;
    Digits timeMin, timeSec, timeTenth;
    Digits weight;                // carried weight, 3 characters
    Digits bodyWeight;
    std::array<Digits, 4> corner; // 0: no position
    Digits last3FSec, last3FTenth;
    Digits popularity;
};
// Result line of horse number `horse` of `race`; check hasRace() first.
ResultLine readLine(const RecordFile& f, int race, int horse);

// One paid combination as stored: the numbers' texts and the payout digits.
struct Paid {
    QString first, second; // horse or frame numbers as stored; `second` empty for win and place
    QString pay;           // the digits as stored (7 or 8 characters)
    QString third;         // the third horse of a 3連複 or 3連単 combination
};

// The board's payout groups. Entries whose numbers are absent (a second winner, second bracket
// quinella or second quinella whose first number reads 0) are left out.
struct Payouts {
    std::vector<Paid> win, place, bracket, quinella;
    // The pools of today that no results file holds: filled from the CSV import's run store where
    // it has them (ledger::payoutsOf), else empty.
    std::vector<Paid> wide, exacta, trio, trifecta;
};
// Empty optional when the results file is not open or lacks the race.
std::optional<Payouts> readPayouts(const RecordFile* f, int race);

// The win and quinella entries of readPayouts as numbers, without their texts: what counting
// thousands of races needs. A field of no digits is none (the texts hold no number either).
struct PaidNumbers {
    std::optional<int> first, second, pay;
};
struct WinAndQuinella {
    std::array<PaidNumbers, 2> win, quinella;
    int wins = 0, quinellas = 0;
};
std::optional<WinAndQuinella> readWinAndQuinella(const RecordFile* f, int race);

// The day's date: that of its first record whose year, month and day hold a date. None when the
// file is not open or no record holds one.
std::optional<era::DateKey> dayDate(const RecordFile* f);

} // namespace ts::results

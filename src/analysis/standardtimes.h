#pragma once
// Standard times derived from the user's own filed results. A cell of the table is the standard
// time of a racecourse, surface and distance; it is derived as the median winning time of the
// flat races of the first class above maiden (class code 005) run on good going at that cell in
// the period. That is the meaning of the shipped table: the par of a 500万 race on good going,
// which the prediction's class allowances then adjust for the other classes. The median, not the
// mean, so that a few slowly run races (a crawl then a sprint) cannot move a cell by seconds.
#include "datastore/codetables.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace ts::standardtimes {

inline constexpr int DefaultMinRaces = 10;
inline constexpr const char* ClassCode = "005";

struct Period {
    std::optional<int> from, to; // date keys (yyyymmdd), both inclusive
};

struct Cell {
    int course = 0;             // racecourse code 1-10
    Surface surface = Surface::Turf;
    int distance = 0;           // metres
    int cell = 0;               // 1-29, the cell's place in its racecourse's row
    std::optional<int> current; // hundredths of a second, as the table holds it
    std::optional<int> derived; // the median of the races behind it; none without races
    int races = 0;
    // The value the new table holds: derived with at least `minRaces` races, else current.
    bool replaced = false;
};

struct Derivation {
    std::vector<Cell> cells; // every addressable cell, racecourse by racecourse, dirt then turf
    int days = 0;            // race days with results looked at
    int races = 0;           // races that gave a winning time to a cell
    QByteArray table;        // the new table's bytes (the current file's bytes with the cells replaced)
};

// Derives the table from the days filed under the data root. `current` is the standard-time
// file's bytes (cells the derivation does not replace keep them; a short file is padded with
// zeros to the table's size).
Derivation derive(const QByteArray& current, const Period& period, int minRaces);

// "1:34.50" for a time in hundredths; "-" for none.
QString timeText(std::optional<int> hundredths);
// Derived less current in seconds, "+0.30", "-1.10", "0.00"; "-" when either is missing.
QString differenceText(const Cell& c);
// "芝", "ダート".
QString surfaceText(Surface s);

// Replaces the data root's standard-time file with `table`, after keeping the previous file
// beside it as "基準Ｔ.YYYYMMDD-hhmmss.yes" (*keptAs). The caller holds the data root's writer lock.
// Empty on success, else what failed; the previous file then stands unchanged.
QString replaceTable(const QByteArray& table, QString* keptAs = nullptr);

} // namespace ts::standardtimes

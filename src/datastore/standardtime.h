#pragma once
// Standard-time file "基準Ｔ.yes": ten rows of 145 bytes (racecourse 01 to 10), 29 cells of five
// digits (hundredths of a second) per row.
#include "datastore/codetables.h"
#include "platform/recordfile.h"

#include <optional>

namespace ts::standard {

inline constexpr int RowSize = 145;
inline constexpr int CellSize = 5;
inline constexpr int Cells = 29;

// Cell (1-29) for a surface and distance in metres; none when the distance has no cell.
std::optional<int> cellFor(Surface s, int distance);
// 1-based byte position of the cell for racecourse code 1-10; none outside the table.
std::optional<qint64> position(int course, Surface s, int distance);
// The standard time, or none (no cell, course outside 01-10, track not turf or dirt, no digits).
std::optional<int> lookup(const RecordFile& f, const QString& course, const QString& track, const QString& distance);
// The same by the racecourse's number and the distance in metres.
std::optional<int> lookup(const RecordFile& f, int course, Surface s, int distance);

} // namespace ts::standard

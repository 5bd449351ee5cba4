#pragma once
// Standard-time file "基準Ｔ.yes": ten rows of 145 bytes (racecourse 01 to 10), 29 cells of five
// digits (hundredths of a second) per row.
#include "datastore/codetables.h"
#include "platform/recordfile.h"

#include <array>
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

// Every lookup of one file made once, for a reader that looks up thousands of races' runs.
class Times {
public:
    explicit Times(const RecordFile& f);
    // lookup(f, course, s, distance) of the file it was made of.
    std::optional<int> operator()(int course, Surface s, int distance) const
    {
        // Every distance with a cell is a whole hundred of metres from 1000 to 3600.
        if (course < 1 || course > 10 || s == Surface::Other || distance % 100 != 0 || distance < MinDistance
            || distance > MaxDistance)
            return std::nullopt;
        return m_cells[std::size_t(course - 1)][s == Surface::Turf ? 0 : 1][std::size_t(distance / 100 - MinDistance / 100)];
    }

private:
    static constexpr int MinDistance = 1000, MaxDistance = 3600;
    std::array<std::array<std::array<std::optional<int>, (MaxDistance - MinDistance) / 100 + 1>, 2>, 10> m_cells;
};

} // namespace ts::standard

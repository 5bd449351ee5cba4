#include "datastore/standardtime.h"

#include <utility>

namespace ts::standard {

std::optional<int> cellFor(Surface s, int distance)
{
    static constexpr std::pair<int, int> dirt[] = {{1000, 1}, {1200, 2}, {1400, 3}, {1600, 4}, {1700, 5},
                                                   {1800, 6}, {2100, 7}, {2300, 8}, {2400, 9}};
    static constexpr std::pair<int, int> turf[] = {{1000, 10}, {1200, 11}, {1400, 13}, {1500, 15}, {1600, 16},
                                                   {1700, 18}, {1800, 19}, {2000, 20}, {2200, 21}, {2300, 22},
                                                   {2400, 23}, {2500, 24}, {2600, 25}, {2800, 26}, {3000, 27},
                                                   {3200, 28}, {3600, 29}};
    if (s == Surface::Dirt) {
        for (auto [d, c] : dirt)
            if (d == distance) return c;
    } else if (s == Surface::Turf) {
        for (auto [d, c] : turf)
            if (d == distance) return c;
    }
    return std::nullopt;
}

std::optional<qint64> position(int course, Surface s, int distance)
{
    const auto cell = cellFor(s, distance);
    if (!cell || course < 1 || course > 10)
        return std::nullopt;
    return qint64(course - 1) * RowSize + qint64(*cell - 1) * CellSize + 1;
}

std::optional<int> lookup(const RecordFile& f, const QString& course, const QString& track, const QString& distance)
{
    // The course is matched as two-character text "01" to "10".
    if (!isTwoDigitCode(course))
        return std::nullopt;
    const auto d = parseNumber(distance.toLatin1());
    if (!d)
        return std::nullopt;
    return lookup(f, course.toInt(), surfaceOf(track), *d);
}

std::optional<int> lookup(const RecordFile& f, int course, Surface s, int distance)
{
    const auto pos = position(course, s, distance);
    if (!pos)
        return std::nullopt;
    return f.number(*pos, CellSize);
}

Times::Times(const RecordFile& f)
{
    for (int course = 1; course <= 10; ++course)
        for (const Surface s : {Surface::Turf, Surface::Dirt})
            for (int d = MinDistance; d <= MaxDistance; d += 100)
                m_cells[std::size_t(course - 1)][s == Surface::Turf ? 0 : 1][std::size_t(d / 100 - MinDistance / 100)] =
                    lookup(f, course, s, d);
}

} // namespace ts::standard

/*
 * Picks tickets from a recommended order by place: win() takes the first two places, and
 * quinella() walks a fixed table of place pairs that opens up as the field grows. Places without a
 * runner are skipped.
 */
#include "analysis/tickets.h"

#include "analysis/prediction/prediction.h"

#include <utility>

namespace ts::tickets {

namespace {

// Pair k: two places of the recommended order, shown when the field is larger than `above`.
struct Slot {
    int first, second, above;
};
// Entry 0 is a filler so that k can index from 1. A field of 8 gets slots 1 to 3, as 8 is above 7
// but not above 8; a field of 9 gets slots 1 to 5.
constexpr std::array<Slot, QuinellaPairs + 1> Slots = {{
    {},
    {1, 2, 4}, {1, 3, 5}, {2, 3, 7}, {1, 4, 8}, {3, 4, 8}, {1, 5, 9},
    {1, 6, 10}, {1, 7, 11}, {2, 4, 12}, {2, 5, 13}, {2, 6, 14}, {2, 7, 15},
}};
static_assert(Slots[1].above + 1 == QuinellaField);

} // namespace

std::vector<int> win(const Order& recommended)
{
    std::vector<int> out;
    for (int place : {1, 2})
        if (recommended[std::size_t(place)] != prediction::NoRunner)
            out.push_back(recommended[std::size_t(place)]);
    return out;
}

std::vector<Pair> quinella(const Order& recommended, int runners)
{
    std::vector<Pair> out;
    for (int k = 1; k <= QuinellaPairs; ++k) {
        const Slot& s = Slots[std::size_t(k)];
        int a = recommended[std::size_t(s.first)];
        int z = recommended[std::size_t(s.second)];
        if (runners <= s.above || a == prediction::NoRunner || z == prediction::NoRunner)
            continue;
        if (a - z > 0)
            std::swap(a, z);
        // Only the runners are swapped: with runner 9 at place 1 and runner 4 at place 2, `first`
        // is 4 while placeA stays 1.
        out.push_back({k, a, z, s.first, s.second});
    }
    return out;
}

} // namespace ts::tickets

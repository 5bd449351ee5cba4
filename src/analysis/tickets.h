#pragma once
// The recommended tickets of a race: win tickets on places 1 and 2 of the recommended order, and
// quinella pairs of places, more pairs the larger the field.
#include <array>
#include <vector>

namespace ts::tickets {

inline constexpr int QuinellaPairs = 12;
inline constexpr int QuinellaField = 5; // the smallest field with a quinella pair

using Order = std::array<int, 9>; // places 1 to 8 of the recommended order; prediction::NoRunner when empty

// The runners of places 1 and 2 that hold one, best first.
std::vector<int> win(const Order& recommended);

struct Pair {
    int k = 0;                 // the pair's slot, 1 to 12
    int first = 0, second = 0; // runner numbers, the smaller first
    int placeA = 0, placeB = 0; // the places of the recommended order paired, the better first
};
// The pairs shown for a field of `runners`, in slot order. A pair with an empty place gives no
// ticket; a field of fewer than five has none.
std::vector<Pair> quinella(const Order& recommended, int runners);

} // namespace ts::tickets

#pragma once
// Choosing the runners of a race among the horses that want to run.
#include <algorithm>
#include <utility>
#include <vector>

namespace ts::model {

// The indices of the first `field` candidates in order of (negated score, index): the best-scored
// horses, ties to the lower index.
inline std::vector<int> bestScored(std::vector<std::pair<double, int>> candidates, int field)
{
    std::sort(candidates.begin(), candidates.end());
    std::vector<int> out;
    for (std::size_t k = 0; k < candidates.size() && int(out.size()) < field; ++k)
        out.push_back(candidates[k].second);
    return out;
}

} // namespace ts::model

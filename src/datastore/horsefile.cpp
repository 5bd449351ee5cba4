#include "datastore/horsefile.h"

namespace ts::horse {

std::array<int, 4> counts(const RecordFile& f, qint64 base)
{
    std::array<int, 4> c{};
    for (int i = 0; i < 4; ++i)
        c[std::size_t(i)] = f.number(digits(3 * i, 3), base).value_or(0);
    return c;
}

} // namespace ts::horse

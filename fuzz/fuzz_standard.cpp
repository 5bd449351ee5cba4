// The standard-time lookup: input = standard-time file | queries of eight bytes each, racecourse (2),
// track (2) and distance (4) as a past run of the horse file holds them, decoded as the prediction
// reads them.
#include "fuzzsupport.h"

#include "datastore/standardtime.h"
#include "platform/cp932.h"

using namespace ts;

namespace {
constexpr int QuerySize = 8;
constexpr int MaxQueries = 256;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzz::scratch() + QString::fromUtf8("基準Ｔ.yes");
    const auto part = fuzz::split(data, size, 2);
    fuzz::write(path, part[0]);
    RecordFile f;
    TS_FUZZ_CHECK(f.open(path));

    const QByteArrayView queries = part[1];
    for (qsizetype at = 0; at + QuerySize <= queries.size() && at < QuerySize * MaxQueries; at += QuerySize) {
        const QByteArrayView q = queries.sliced(at, QuerySize);
        const QString course = cp932::decode(q.sliced(0, 2));
        const QString track = cp932::decode(q.sliced(2, 2));
        const QString distance = cp932::decode(q.sliced(4, 4));
        const std::optional<int> t = standard::lookup(f, course, track, distance);
        if (!t)
            continue;
        // A time is five digits of the row of racecourse 01 to 10, in a cell the distance names.
        TS_FUZZ_CHECK(*t >= 0 && *t <= 99999);
        const auto d = parseNumber(distance.toLatin1());
        TS_FUZZ_CHECK(d.has_value());
        const auto pos = standard::position(course.toInt(), surfaceOf(track), *d);
        TS_FUZZ_CHECK(pos && *pos >= 1 && *pos + standard::CellSize - 1 <= 10 * standard::RowSize);
        TS_FUZZ_CHECK(f.number(*pos, standard::CellSize) == t);
    }
    return 0;
}

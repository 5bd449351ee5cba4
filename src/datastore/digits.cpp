#include "datastore/digits.h"

#include <algorithm>

namespace ts {

Digits Digits::read(const RecordFile& f, const Field& field, qint64 base)
{
    Q_ASSERT(field.chars <= MaxChars);
    Digits d;
    const qint64 pos = base + field.pos;
    // Digits and blanks, the usual content, are one byte a character and are read in place.
    QByteArrayView v = f.bytes(pos, field.chars);
    const bool ascii = std::all_of(v.begin(), v.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    QByteArray wide;
    bool truncated = v.size() < field.chars;
    if (!ascii) {
        wide = f.read(pos, field.chars, &truncated);
        v = wide;
    }
    d.m_size = int(std::min<qsizetype>(v.size(), qsizetype(d.m_bytes.size())));
    std::copy_n(v.data(), d.m_size, d.m_bytes.data());
    d.value = truncated ? std::nullopt : parseNumber(v);
    return d;
}

QString Digits::text() const { return fieldText(QByteArrayView(m_bytes.data(), m_size)); }

} // namespace ts

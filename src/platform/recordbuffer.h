#pragma once
// Builds one fixed-width CP932 record field by field, the way the data files are laid out. The CSV
// import, the test fixtures and the demo data are all written with it.
#include "platform/recordfile.h"

#include <QByteArray>
#include <QString>

namespace ts {

class RecordBuffer {
public:
    explicit RecordBuffer(qsizetype size) : m_bytes(size, ' ') {}

    // Encodes `text` in CP932 into the field's bytes: cut at a character boundary when too long,
    // padded with half-width blanks when short. `base` is added to the field's position. Returns
    // false when the text did not fit whole: cut, or a character CP932 has no form for became '?'.
    bool put(const Field& f, const QString& text, qint64 base = 0);
    // Zero-padded decimal digits of the field's width.
    void putNumber(const Field& f, long long value, qint64 base = 0);
    // Bytes as they are at 1-based position `pos` (for fixtures of broken data).
    void putRaw(qint64 pos, QByteArrayView bytes);

    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace ts

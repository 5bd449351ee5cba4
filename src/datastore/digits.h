#pragma once
// A field of digits read both ways: the windows show some such fields as read and others as
// numbers, and the prediction computes with them. Reading one takes no allocation.
#include "platform/recordfile.h"

#include <QString>

#include <array>
#include <optional>

namespace ts {

class Digits {
public:
    static constexpr int MaxChars = 8; // the widest digit field, a quinella payout

    // The field as RecordFile::text and RecordFile::number read it.
    static Digits read(const RecordFile& f, const Field& field, qint64 base);

    // None when the field holds anything but digits after leading blanks, or is cut by the end of
    // the file.
    std::optional<int> value;
    QString text() const; // as read

private:
    std::array<char, 2 * MaxChars> m_bytes{};
    int m_size = 0;
};

} // namespace ts

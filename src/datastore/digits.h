#pragma once
// A field of digits read both ways: the windows show some such fields as read and others as
// numbers, and the prediction computes with them.
#include "platform/recordfile.h"

#include <QString>

#include <optional>

namespace ts {

struct Digits {
    QString text;              // as read
    std::optional<int> value;  // none when the field holds anything but digits after leading blanks,
                               // or is cut by the end of the file
};

inline Digits readDigits(const RecordFile& f, const Field& field, qint64 base)
{
    return {f.text(field, base), f.number(field, base)};
}

} // namespace ts

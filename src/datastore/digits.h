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

// A meeting or day number as the one character of the race-day header (and of a past run or a
// graded win) holds it: "1"–"9", then a letter from 10 on ("A" 10, "B" 11 …), as the CSV import
// files days 10 and later. Read back as its number wherever it is shown; none for anything else.
std::optional<int> dayNumber(const QString& stored);
// The number as text ("11" for "B"); the field as stored when it holds no number.
QString dayNumberText(const QString& stored);
// The character of n: "0"–"9", then "A" for 10 … "Z" for 35 and above.
QChar dayNumberChar(int n);

} // namespace ts

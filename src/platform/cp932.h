#pragma once
// The code page of every data file and of the original's texts. File contents stay CP932 byte for
// byte; only what is shown or compared as text is decoded.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace ts::cp932 {

// A lead byte starts a two-byte (full-width) character.
constexpr bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Invalid sequences decode to U+FFFD; byte 0x5C stays a backslash.
QString decode(QByteArrayView bytes);
// Whether every byte sequence of `bytes` is a character: decode() would give no U+FFFD.
bool isValid(QByteArrayView bytes);
// Characters without a CP932 form become '?'.
QByteArray encode(QStringView text);

// Byte length of the first `chars` characters of `bytes` (a lone trailing lead byte counts as one).
qsizetype byteSpan(QByteArrayView bytes, qsizetype chars);
// Number of characters in `bytes`.
qsizetype charCount(QByteArrayView bytes);

} // namespace ts::cp932

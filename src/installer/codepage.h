#pragma once
// Texts of the script and of the command library are code page 932; file names on disk are UTF-8.
// Shared by the installer and its command library only.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringConverter>
#include <QStringView>

namespace ts::installer {

// A lead byte starts a two-byte (full-width) character.
constexpr bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Undecodable bytes become U+FFFD and clear *ok.
inline QString fromCp932(QByteArrayView bytes, bool* ok = nullptr)
{
    QStringDecoder decoder("CP932");
    QString text = decoder(bytes);
    if (ok)
        *ok = decoder.isValid() && !decoder.hasError();
    return text;
}

// Characters without a CP932 form clear *ok.
inline QByteArray toCp932(QStringView text, bool* ok = nullptr)
{
    QStringEncoder encoder("CP932");
    QByteArray bytes = encoder(text);
    if (ok)
        *ok = encoder.isValid() && !encoder.hasError();
    return bytes;
}

// The longest start of `bytes` of at most `maxBytes` bytes that does not split a two-byte character.
inline QByteArray cutAtCharacter(const QByteArray& bytes, qsizetype maxBytes)
{
    qsizetype end = 0;
    while (end < bytes.size()) {
        const qsizetype len = isLeadByte(static_cast<unsigned char>(bytes[end])) && end + 1 < bytes.size() ? 2 : 1;
        if (end + len > maxBytes)
            break;
        end += len;
    }
    return bytes.left(end);
}

} // namespace ts::installer

#include "platform/cp932.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <iconv.h>

namespace ts::cp932 {
namespace {

// The codec works from two tables filled once from the system's iconv, so that a character costs a
// lookup instead of an iconv call and the results are iconv's own, character for character.
struct Tables {
    // CP932 bytes to UTF-16: index lead << 8 | trail for two bytes, the byte itself for one; 0 where
    // the bytes are no character (U+0000 is only ever the ASCII byte 0, which never gets here).
    std::vector<char16_t> toUtf16 = std::vector<char16_t>(0x10000);
    // UTF-16 code units to CP932: one byte below 0x100, two bytes (lead << 8 | trail) above; 0 where
    // CP932 has no form for the unit (a lone surrogate among them).
    std::vector<std::uint16_t> fromUtf16 = std::vector<std::uint16_t>(0x10000);

    Tables()
    {
        iconv_t in = iconv_open("UTF-16LE", "CP932");
        iconv_t out = iconv_open("CP932", "UTF-16LE");
        const auto convert = [](iconv_t cd, const char* from, size_t fromLen, char* to, size_t toLen) -> qsizetype {
            char* src = const_cast<char*>(from);
            char* dst = to;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &fromLen, &dst, &toLen) == size_t(-1) || fromLen != 0)
                return -1;
            return dst - to;
        };
        if (in != iconv_t(-1)) {
            for (unsigned code = 0x80; code < 0x10000; ++code) {
                const unsigned lead = code >> 8;
                if (lead != 0 && !isLeadByte(static_cast<unsigned char>(lead)))
                    continue;
                if (lead == 0 && isLeadByte(static_cast<unsigned char>(code)))
                    continue; // a lead byte alone is no character
                const char bytes[2] = {char(lead ? lead : code), char(code & 0xFF)};
                char16_t unit[2] = {};
                if (convert(in, lead ? bytes : bytes + 1, lead ? 2 : 1, reinterpret_cast<char*>(unit), sizeof unit) > 0)
                    toUtf16[code] = unit[0];
            }
            iconv_close(in);
        }
        if (out != iconv_t(-1)) {
            for (unsigned u = 0x80; u < 0x10000; ++u) {
                const char16_t unit = char16_t(u);
                unsigned char bytes[4];
                const qsizetype n = convert(out, reinterpret_cast<const char*>(&unit), sizeof unit,
                                            reinterpret_cast<char*>(bytes), sizeof bytes);
                if (n == 1)
                    fromUtf16[u] = bytes[0];
                else if (n == 2)
                    fromUtf16[u] = std::uint16_t(bytes[0] << 8 | bytes[1]);
            }
            iconv_close(out);
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    // Most fields are digits and codes: plain ASCII converts in one go.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    const std::vector<char16_t>& table = tables().toUtf16;
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) { // ASCII maps to itself, 0x5C and 0x7E included.
            *o++ = b;
            ++p;
        } else if (isLeadByte(b)) {
            // A lead byte with a bad trail byte takes the trail byte with it, one character lost.
            const char16_t c = p + 1 < end ? table[std::size_t(b) << 8 | p[1]] : 0;
            *o++ = c ? c : char16_t(0xFFFD);
            p += p + 1 < end ? 2 : 1;
        } else {
            const char16_t c = table[b];
            *o++ = c ? c : char16_t(0xFFFD);
            ++p;
        }
    }
    out.truncate(o - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

bool isValid(QByteArrayView bytes)
{
    const std::vector<char16_t>& table = tables().toUtf16;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
        } else if (isLeadByte(b)) {
            if (p + 1 == end || !table[std::size_t(b) << 8 | p[1]])
                return false;
            p += 2;
        } else {
            if (!table[b])
                return false;
            ++p;
        }
    }
    return true;
}

QByteArray encode(QStringView text)
{
    const std::vector<std::uint16_t>& table = tables().fromUtf16;
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* o = out.data();
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            *o++ = char(u);
            continue;
        }
        const std::uint16_t code = table[u];
        if (code == 0) {
            *o++ = '?';
        } else if (code < 0x100) {
            *o++ = char(code);
        } else {
            *o++ = char(code >> 8);
            *o++ = char(code & 0xFF);
        }
    }
    out.truncate(o - out.constData());
    return out;
}

qsizetype byteSpan(QByteArrayView bytes, qsizetype chars)
{
    qsizetype i = 0;
    for (qsizetype c = 0; c < chars && i < bytes.size(); ++c)
        i += (isLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
    return i;
}

qsizetype charCount(QByteArrayView bytes)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < bytes.size(); ++n)
        i += (isLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
    return n;
}

} // namespace ts::cp932

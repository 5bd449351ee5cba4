#include "platform/cp932.h"

#include <algorithm>

#include <iconv.h>

#include <cerrno>

namespace ts::cp932 {
namespace {

// iconv handles are not thread-safe; one pair per thread keeps the codec cheap to call.
struct Converters {
    iconv_t toUtf16 = iconv_open("UTF-16LE", "CP932");
    iconv_t fromUtf16 = iconv_open("CP932", "UTF-16LE");
    ~Converters()
    {
        if (toUtf16 != iconv_t(-1)) iconv_close(toUtf16);
        if (fromUtf16 != iconv_t(-1)) iconv_close(fromUtf16);
    }
};

Converters& converters()
{
    thread_local Converters c;
    return c;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    // Most fields are digits and codes: plain ASCII converts in one go.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QString out;
    out.reserve(bytes.size());
    iconv_t cd = converters().toUtf16;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b < 0x80) { // ASCII maps to itself, 0x5C and 0x7E included.
            out.append(QChar(char16_t(b)));
            ++p;
            continue;
        }
        const qsizetype len = (isLeadByte(b) && p + 1 < end) ? 2 : 1;
        char16_t unit[2] = {};
        char* in = const_cast<char*>(p);
        size_t inLeft = static_cast<size_t>(len);
        char* outp = reinterpret_cast<char*>(unit);
        size_t outLeft = sizeof unit;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0)
            out.append(QChar(0xFFFD));
        else
            out.append(QChar(unit[0]));
        p += len;
    }
    return out;
}

QByteArray encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    iconv_t cd = converters().fromUtf16;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out.append(static_cast<char>(u));
            continue;
        }
        char buf[4];
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(&u));
        size_t inLeft = sizeof u;
        char* outp = buf;
        size_t outLeft = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &outp, &outLeft) == size_t(-1))
            out.append('?');
        else
            out.append(buf, static_cast<qsizetype>(outp - buf));
    }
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

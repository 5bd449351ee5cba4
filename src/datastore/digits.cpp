#include "datastore/digits.h"

#include <algorithm>

namespace ts {

Digits Digits::read(const RecordFile& f, const Field& field, qint64 base)
{
    Q_ASSERT(field.chars <= MaxChars);
    Digits d;
    const qint64 pos = base + field.pos;
    // Digits and blanks, the usual content, are one byte a character: copied as they are checked.
    const QByteArrayView v = f.bytes(pos, field.chars);
    const qsizetype n = std::min<qsizetype>(v.size(), qsizetype(d.m_bytes.size()));
    unsigned char high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        d.m_bytes[std::size_t(i)] = v[i];
        high |= static_cast<unsigned char>(v[i]);
    }
    if (high < 0x80 && n == v.size()) {
        d.m_size = int(n);
        d.value = v.size() < field.chars ? std::nullopt : parseNumber(v);
        return d;
    }
    bool truncated = false;
    const QByteArray wide = f.read(pos, field.chars, &truncated);
    d.m_size = int(std::min<qsizetype>(wide.size(), qsizetype(d.m_bytes.size())));
    std::copy_n(wide.data(), d.m_size, d.m_bytes.data());
    d.value = truncated ? std::nullopt : parseNumber(wide);
    return d;
}

QString Digits::text() const { return fieldText(QByteArrayView(m_bytes.data(), m_size)); }

std::optional<int> dayNumber(const QString& stored)
{
    const QString s = stored.trimmed();
    if (s.size() != 1)
        return std::nullopt;
    const char16_t c = s[0].unicode();
    if (c >= u'0' && c <= u'9')
        return int(c - u'0');
    if (c >= u'A' && c <= u'Z')
        return 10 + int(c - u'A');
    return std::nullopt;
}

QString dayNumberText(const QString& stored)
{
    const auto n = dayNumber(stored);
    return n ? QString::number(*n) : stored;
}

QChar dayNumberChar(int n)
{
    if (n >= 0 && n <= 9)
        return QChar(char16_t(u'0' + n));
    return n < 36 ? QChar(char16_t(u'A' + (n - 10))) : QChar(u'Z');
}

} // namespace ts

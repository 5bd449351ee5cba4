#pragma once
// The program's tables hold their texts as UTF-8 C strings; a literal is written u"…"_s.
#include <QString>

namespace ts {

inline QString u8(const char* s) { return QString::fromUtf8(s); }

// A field's text without the blanks of either width that pad it (QString::trimmed knows no U+3000).
inline QString withoutPadding(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\u3000'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\u3000'))
        --e;
    return s.mid(b, e - b);
}

// An amount in yen as the windows and the CLI show it: "¥1230".
inline QString yen(const QString& amount) { return QChar(u'¥') + amount; }

// A sum as the windows beyond the designed ones show it, with thousands separators: "¥169,600",
// "-¥1,900".
inline QString yenGrouped(qint64 amount)
{
    QString digits = QString::number(amount < 0 ? -amount : amount);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return (amount < 0 ? QStringLiteral("-") : QString()) + yen(digits);
}

} // namespace ts

#include "datastore/era.h"

#include <QDate>

namespace ts::era {

std::optional<DateKey> dateKey(const QString& digits)
{
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qsizetype y = digits.size() - 4;
    const int year = y == 2 ? fullYear(digits.left(2).toInt()) : digits.left(4).toInt();
    const int month = digits.mid(y, 2).toInt();
    const int day = digits.mid(y + 2, 2).toInt();
    if (!QDate(year, month, day).isValid())
        return std::nullopt;
    return year * 10000 + month * 100 + day;
}

namespace {
bool twoDigits(const QString& s)
{
    return s.size() == 2 && s[0] >= u'0' && s[0] <= u'9' && s[1] >= u'0' && s[1] <= u'9';
}
} // namespace

DateKey wordingDate(const QString& yy, const QString& mm, const QString& dd)
{
    if (!twoDigits(yy))
        return 0;
    if (twoDigits(mm) && twoDigits(dd))
        if (const auto date = dateKey(yy + mm + dd))
            return *date;
    return fullYear(yy.toInt()) * 10000;
}

QString yearText(const QString& yy) { return twoDigits(yy) ? QString::number(fullYear(yy.toInt())) : yy; }

} // namespace ts::era

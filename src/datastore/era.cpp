#include "datastore/era.h"

#include "datastore/codetables.h"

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

DateKey wordingDate(const QString& yy, const QString& mm, const QString& dd)
{
    if (!isTwoDigitCode(yy))
        return 0;
    if (isTwoDigitCode(mm) && isTwoDigitCode(dd))
        if (const auto date = dateKey(yy + mm + dd))
            return *date;
    return fullYear(yy.toInt()) * 10000;
}

QString yearText(const QString& yy) { return isTwoDigitCode(yy) ? QString::number(fullYear(yy.toInt())) : yy; }

} // namespace ts::era

#pragma once
// What the store's parts share: the ranges of a runner's numbers, the texts of dates and birth
// years as the store keeps them, and its rows read back.
#include "datastore/own/ownstore.h"

#include <QDate>
#include <QString>

#include <optional>

namespace ts::own {

inline constexpr int MaxRace = 12;
inline constexpr int MaxHorse = 18;

inline QString dateText(const QDate& d) { return d.toString(Qt::ISODate); }

// The year of a "born" text: "1988-04-02" or "1988".
inline std::optional<int> bornYearOf(const QString& born)
{
    if (QDate::fromString(born, Qt::ISODate).isValid())
        return QDate::fromString(born, Qt::ISODate).year();
    bool ok = false;
    const int year = born.toInt(&ok);
    if (ok && born.size() == 4 && year > 0)
        return year;
    return std::nullopt;
}

inline Note noteFrom(const sql::Statement& s)
{
    return {s.integer(0), s.text(1), s.text(2), s.text(3), QDate::fromString(s.text(4), Qt::ISODate)};
}

inline Bet betFrom(const sql::Statement& s)
{
    return {s.integer(0), s.text(1), int(s.integer(2)), ticketNamed(s.text(3)).value_or(Ticket::Win), s.text(4),
            s.integer(5)};
}

} // namespace ts::own

#pragma once
// Years and ages as the files hold them. The files keep a year in two digits; one century rule
// turns it into a year, and one era function says how a race's date counts ages (JRA counts from
// 0 at birth since 2001, from 1 before).
#include <QString>

#include <optional>

namespace ts::era {

// 00–68 → 2000–2068, 69–99 → 1969–1999 (the usual %y pivot).
constexpr int fullYear(int twoDigit) { return twoDigit < 69 ? 2000 + twoDigit : 1900 + twoDigit; }

// True for races from 2001 on, whose ages and category texts count from 0 at birth.
constexpr bool countsFromZero(int raceYear) { return raceYear >= 2001; }

// The year of a two-digit birth year of a runner in a race of `raceYear`: the latest year with those
// digits not after the race, so that a horse born in "66" runs in 1969 as a four-year-old.
constexpr int birthYear(int twoDigit, int raceYear) { return raceYear - ((raceYear - twoDigit) % 100 + 100) % 100; }

// A runner's age at a race of `raceYear` as the race's era counts it.
constexpr int age(int raceYear, int birthYear)
{
    return raceYear - birthYear + (countsFromZero(raceYear) ? 0 : 1);
}

// A date as the number yyyymmdd, which orders across the century. The texts of a race are worded
// for such a date; one whose month and day are not known is year * 10000 (before every day of its
// year), and 0 stands for no date at all (the texts of the 1990s).
using DateKey = int;
constexpr int yearOf(DateKey date) { return date / 10000; }

// "yymmdd" (the files' form, the year by fullYear) or "yyyymmdd" as a DateKey; none for anything
// but six or eight digits of a real date.
std::optional<DateKey> dateKey(const QString& digits);
// The date texts are worded for from two-digit year, month and day fields: the date when they hold
// one, else the year alone when its field holds two digits, else 0.
DateKey wordingDate(const QString& yy, const QString& mm = {}, const QString& dd = {});

// A two-digit year field as the windows show a year: "22" as "2022", "96" as "1996"; a field that
// is not two digits as it is read.
QString yearText(const QString& yy);

} // namespace ts::era

#pragma once
// Years and ages as the files hold them. The files keep a year in two digits; one century rule
// turns it into a year, and one era function says how a race's date counts ages (JRA counts from
// 0 at birth since 2001, from 1 before).
namespace ts::era {

// 00–68 → 2000–2068, 69–99 → 1969–1999 (the usual %y pivot).
constexpr int fullYear(int twoDigit) { return twoDigit < 69 ? 2000 + twoDigit : 1900 + twoDigit; }

// True for races from 2001 on, whose ages and category texts count from 0 at birth.
constexpr bool countsFromZero(int raceYear) { return raceYear >= 2001; }

// A runner's age at a race of `raceYear` as the race's era counts it.
constexpr int age(int raceYear, int birthYear)
{
    return raceYear - birthYear + (countsFromZero(raceYear) ? 0 : 1);
}

} // namespace ts::era

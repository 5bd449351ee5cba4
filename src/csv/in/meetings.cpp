#include "csv/in/meetings.h"

#include <QDate>

#include <set>

namespace ts::csvin {

namespace {

qint64 julian(int date) { return QDate(date / 10000, date / 100 % 100, date % 100).toJulianDay(); }

// Weeks from Tuesday: Julian day 0 is a Monday.
qint64 weekend(qint64 jd) { return (jd - 1) / 7; }

} // namespace

std::map<int, MeetingDay> deriveMeetings(const std::map<int, MeetingDay>& known, const std::vector<int>& dates)
{
    std::set<int> all(dates.begin(), dates.end());
    for (const auto& [d, n] : known)
        all.insert(d);
    std::set<MeetingDay> taken;
    for (const auto& [d, n] : known)
        taken.insert(n);
    std::map<int, MeetingDay> out;
    MeetingDay at{0, 0};
    qint64 previous = 0;
    int weekends = 0;
    for (const int date : all) {
        const qint64 jd = julian(date);
        const bool newWeekend = previous == 0 || weekend(jd) != weekend(previous);
        const auto k = known.find(date);
        if (k != known.end()) {
            weekends = k->second.first == at.first ? weekends + (newWeekend ? 1 : 0) : 1;
            at = k->second;
        } else if (previous == 0 || jd - previous > 7 || (newWeekend && weekends >= 4) || at.second >= 12) {
            at = {at.first + 1, 1};
            weekends = 1;
        } else {
            at.second += 1;
            weekends += newWeekend ? 1 : 0;
        }
        previous = jd;
        if (k == known.end() && std::find(dates.begin(), dates.end(), date) != dates.end() && !taken.contains(at))
            out[date] = at;
    }
    return out;
}

} // namespace ts::csvin

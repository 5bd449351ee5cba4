#pragma once
// How the races of a backtest are grouped in a breakdown: the keys, and the group a race falls in.
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace ts::backtest {

// How races are grouped in a breakdown.
enum class Key { Course, Surface, Distance, Class, Runners, Going, Month, Year };
inline constexpr std::array<Key, 8> Keys = {Key::Course, Key::Surface, Key::Distance, Key::Class,
                                            Key::Runners, Key::Going,   Key::Month,    Key::Year};
// "course", "surface", "distance", "class", "runners", "going", "month", "year".
QString keyName(Key key);
std::optional<Key> keyNamed(const QString& name);

// What a race is, as the breakdowns and the filters see it.
struct RaceTraits {
    int date = 0;          // era::dateKey of the day; 0 when its results give none
    QString courseCode;    // "05"
    QString track;         // "11" to "24" flat, anything else a steeplechase
    int distance = 0;      // metres; 0 when the field holds no number
    QString category, classCode; // the class field the category selects ("" when none)
    int runners = 0;
    QString going;         // "1" to "4"; anything else unknown
};

// One group of a breakdown: where it stands among the groups of its key, and its label.
struct GroupOf {
    int order = 0;
    QString label;
    bool operator==(const GroupOf&) const = default;
};
// The group of the race under `key`. Every race falls in exactly one group:
//   course   the racecourse name (東京; 他場 for an unknown code), in code order;
//   surface  芝, ダート, 障害 (any track code but turf and dirt);
//   distance 1000-1300m, 1301-1899m, 1900-2100m, 2101-2700m, 2701m- (不明: no number);
//   class    新馬, 未出走, 未勝利, 500万以下, 900万以下, 1500万以下, オープン, 障害, その他;
//   runners  -8頭, 9-12頭, 13-16頭, 17-18頭;
//   going    良, 稍重, 重, 不良, 不明;
//   month    1月 ... 12月, year 1996 ...: of the day's date (不明 without one).
GroupOf groupOf(Key key, const RaceTraits& race);
// Every group `key` can give, in order (year: none, it is open-ended).
std::vector<GroupOf> groupsOf(Key key);

} // namespace ts::backtest

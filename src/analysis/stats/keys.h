#pragma once
// What the runners of the statistics are grouped by: the keys, their names and bands, and the group
// each runner falls in under a key. The race keys are the backtest's breakdowns, with its labels.
#include "analysis/stats/facts.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ts::stats {

enum class Key {
    // people and breeding
    Jockey, Trainer, Sire, DamSire, Owner,
    // the runner on the day
    Frame, Number, Popularity, Age, Sex, Carried, Body, BodyChange, Interval, LastPlace, DistanceChange, Mark, Own,
    // the race
    Course, Surface, Distance, ExactDistance, CourseDistance, Going, Class, Runners, Month, Year,
};
inline constexpr int KeyCount = int(Key::Year) + 1;

// "jockey", "dam-sire", "body-change", ... as the command line and the JSON name them.
QString keyName(Key key);
std::optional<Key> keyNamed(const QString& name);
QStringList keyNames();
// The key as the window lists it: "騎手", "父", ...
QString keyTitle(Key key);
// The bands of a key of fixed bands, in order; empty for the open keys (names, metres, course and
// distance, year), whose groups are the values the runners have.
QStringList bandsOf(Key key);
// Keys whose groups are names: ordered by runners rather than by their label.
bool isNameKey(Key key);

// The user's own marks by (day index, race number, horse number): own::Mark values.
using OwnMarks = std::map<std::tuple<int, int, int>, int>;

// The group of every runner under `key`: `group[i]` of runner i indexes `labels`, whose `order`
// sorts the groups as the key does (the bands' order, numbers by size, names by name).
struct Column {
    std::vector<std::int32_t> group;
    QStringList labels;
    std::vector<int> order;
};
Column columnOf(const Facts& facts, Key key, const OwnMarks& own);

} // namespace ts::stats

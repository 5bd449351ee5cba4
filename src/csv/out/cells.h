#pragma once
// The export's rows as data: the results file's columns in their order, the wide form's pools, and
// the cell texts the filed records are written as. Shared by the tree's reader and the files' writer.
#include "datastore/digits.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

namespace ts::csv::out {

// Column indices of a results row.
enum Col {
    RaceId, Date, CourseCode, CourseName, Kai, Nithi, RaceNo, RaceName, Edition, Condition, Grade, GradeCode,
    CategoryCode, ClassCode, WeightRule, Surface, Direction, TrackCode, Distance, Weather, Going, FieldSize,
    Place, Frame, HorseNo, HorseName, Sex, Age, Birth, Coat, Sire, Dam, DamSire, DamDam,
    Owner, Carried, Jockey, JockeyCode, Trainer, TrainerCode, Time, Corner1, Corner2, Corner3, Corner4, Last3F,
    WinOdds, Popularity, BodyWeight, BodyChange, WinnerTime, OtherHorse, PastJockey, PastRunOnly, ColumnCount
};

extern const char* const ResultHeaders[ColumnCount];

// Pools of the wide form and the combinations each has columns for.
struct WidePool {
    const char* name;
    int slots;
    bool pair;
};
inline constexpr WidePool WidePools[] = {{"単勝", 2, false}, {"複勝", 5, false}, {"枠連", 2, true}, {"馬連", 2, true}};

// A field from code page 932, without its padding blanks.
QString decoded(const QByteArray& bytes);
// A digit field as its number, empty when it is none; `positive` also empty for 0.
QString number(const Digits& d);
QString positive(const Digits& d);
QString twoDigits(int n);

// "1:34.5" from minutes, seconds and tenths; empty when any is missing or the time is 0.
QString timeText(const Digits& min, const Digits& sec, const Digits& tenth);

// The same from the four characters a time field holds.
QString timeText(const QString& mmss);

// A weight or time in tenths as "55.0", "34.5".
QString tenthsText(const Digits& whole, const Digits& tenth);

QString sexText(const QString& code);
QString gradeText(const QString& code);


// The condition text of a race: the age part its category gives at the race's year, then the class.
QString conditionText(const QString& category, const QString& classCode, int year, const QDate& date);

// The surface, direction and track code columns of a track code.
void putTrack(QStringList& row, const QString& track);

// The horse's own columns, as its record of the day's horse file holds them.
void putHorse(QStringList& row, const QString& name, const Digits& birthYear, const Digits& birthMonth,
              const Digits& birthDay, const QString& coat, const QString& sire, const QString& dam,
              const QString& damSire, const QString& damDam, const QString& owner, int raceYear);

} // namespace ts::csv::out

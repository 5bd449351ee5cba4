#pragma once
// The columns of an imported CSV file, matched by their header names (never by position): which
// kind of file it is and where each known value stands. Unknown columns are ignored.
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace ts::csvin {

enum class FileKind { Results, PayoutsWide, PayoutsLong };

// The values a results row may carry, each from one or more header names.
enum class Col {
    RaceId, Date, CourseCode, CourseName, Kai, Nithi, RaceNo, Kaisai, RaceName, Condition, ClassText, Grade,
    Handicap, Allowance, AgeWeight, FixedWeight, WeightRule, Surface, Direction, Course, Distance, Weather,
    Going, Place, PlaceNote, Frame, Number, HorseName, HorseId, Sex, Age, SexAge, Weight, Jockey, Trainer,
    Time, Corner1, Corner2, Corner3, Corner4, Passing, Last3F, WinOdds, Popularity, BodyWeight,
    BodyWeightChange, Owner, Coat, Sire, Dam, DamSire, DamDam, Birth, FieldSize, OtherHorse, WinnerTime,
    PastOnly, CategoryCode, ClassCode, TrackCode, GradeCode, Edition, JockeyCode, TrainerCode, RunJockey,
    Affiliation, Count
};

// Header names of a column, in the order they are preferred when a file has several.
QStringList headerNames(Col c);

struct ResultsColumns {
    std::array<int, int(Col::Count)> at; // index of the column, -1 when absent
    ResultsColumns() { at.fill(-1); }
    int operator[](Col c) const { return at[std::size_t(c)]; }
};

// Payout pools the files hold.
enum class Pool { Win = 1, Place = 2, Bracket = 3, Quinella = 4 };

struct WideColumn {
    Pool pool;
    int entry;   // 1-based number of the combination in its pool
    int part;    // 0 the amount; 1, 2 the first and second number
    int index;   // column
};

struct PayoutColumns {
    int raceId = -1;
    std::vector<WideColumn> wide;         // wide form
    int kind = -1, numbers = -1, yen = -1; // long form
};

struct Recognised {
    FileKind kind;
    ResultsColumns results;
    PayoutColumns payouts;
};

// The kind of file the header row says, or the message why it is none of them.
std::optional<Recognised> recognise(const QStringList& header, QString* problem);

// 単勝 複勝 枠連 馬連 as a pool; none for the pools not filed.
std::optional<Pool> poolOf(const QString& name);

} // namespace ts::csvin

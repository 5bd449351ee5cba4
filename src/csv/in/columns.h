#pragma once
// The columns of an imported CSV file, matched by their header names (never by position): which
// kind of file it is and where each known value stands. Unknown columns are ignored. A column map
// (columnmap.h) may name the field of a column or give a field one value for every row.
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace ts::csvin {

// Results: one row per runner with its name (also an entries file); Odds: a runner's odds and
// popularity by race id and horse number; Races: one row per race; payouts in two forms.
enum class FileKind { Results, Odds, Races, PayoutsWide, PayoutsLong };

// The values a results row may carry, each from one or more header names.
enum class Col {
    RaceId, Date, CourseCode, CourseName, Kai, Nithi, RaceNo, Kaisai, RaceName, Condition, ClassText, Grade,
    Handicap, Allowance, AgeWeight, FixedWeight, WeightRule, Surface, Direction, Course, Distance, Weather,
    Going, Place, PlaceNote, Frame, Number, HorseName, HorseId, Sex, Age, SexAge, Weight, Jockey, Trainer,
    Time, Corner1, Corner2, Corner3, Corner4, Passing, Last3F, WinOdds, Popularity, BodyWeight,
    BodyWeightChange, Owner, Coat, Sire, Dam, DamSire, DamDam, Birth, FieldSize, OtherHorse, WinnerTime,
    PastOnly, CategoryCode, ClassCode, TrackCode, GradeCode, Edition, JockeyCode, TrainerCode, RunJockey,
    StartTime, Affiliation, Count
};

// Header names of a column, in the order they are preferred when a file has several.
QStringList headerNames(Col c);
// A header cell as names are compared: without blanks of either width anywhere, full-width
// letters and digits as half-width (and half-width kana as full-width), letters in lower case.
QString headerKey(const QString& header);
// The field a header name stands for (any name headerNames lists), if any.
std::optional<Col> fieldOf(const QString& header);

struct ResultsColumns {
    std::array<int, int(Col::Count)> at; // index of the column, -1 when absent
    // Further columns of a field that has several in one file: equal or empty is fine, two values
    // make the row bad.
    std::vector<std::pair<Col, int>> also;
    ResultsColumns() { at.fill(-1); }
    int operator[](Col c) const { return at[std::size_t(c)]; }
};

// Payout pools the files give: the day files hold the first four, the run store all.
enum class Pool { Win = 1, Place = 2, Bracket = 3, Quinella = 4, Wide = 5, Exacta = 6, Trio = 7, Trifecta = 8 };
// How many numbers a combination of the pool has: 1, 2 or 3.
int numbersOf(Pool p);

struct WideColumn {
    Pool pool;
    int entry;   // 1-based number of the combination in its pool
    int part;    // 0 the amount; 1, 2, 3 the first, second and third number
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
    QStringList header;   // as the file writes it, then one name per constant of the map
    QStringList constants; // values of the map's constants, appended to every row as cells
    QStringList notes;    // what the map changed, for the preview ("列 X は使いません …")
};

class ColumnMap;
// The kind of file the header row says, or the message why it is none of them. `map` (may be
// null) names fields of columns and gives constants; it is checked against the header first.
std::optional<Recognised> recognise(const QStringList& header, QString* problem, const ColumnMap* map = nullptr);
// The field each column of `header` is read as, with `map` applied ("" for a column not read).
QStringList fieldsOfColumns(const QStringList& header, const ColumnMap* map);

// A wide payouts header (単勝1_馬番, 複勝3_オッズ, 枠連2_組合せ1, …): its pool, entry and part.
struct WideField {
    Pool pool;
    int entry, part;
};
std::optional<WideField> wideField(const QString& header);

// 単勝 複勝 枠連 馬連 ワイド 馬単 3連複 3連単 (also 三連複, 三連単) as a pool; none for any other.
std::optional<Pool> poolOf(const QString& name);

} // namespace ts::csvin

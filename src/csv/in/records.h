#pragma once
// What one imported row says, in the codes and units of the day files. A number that is not there
// is -1, a text that is not there empty; the run store keeps both as NULL, so that a later file
// that lacks a value never erases it.
#include "csv/in/columns.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace ts::csvin {

struct RaceRecord {
    // The race's key: the race id as the files write it (YYYYCCKKDDRR, YYYYMMDD-CC-RR or another
    // form); a race without an id is keyed YYYYCCKKDDRR from its numbers or YYYYMMDD-CC-RR.
    QString raceId;
    int date = -1;       // YYYYMMDD
    int year = -1, course = -1, kai = -1, nithi = -1, raceNo = -1;
    QString name;
    QString category;    // card codes: "11"–"14", "18"/"19" steeplechase, "20" Arab races
    int classCode = -1;  // 5 9 15 701 702 703 999
    QString grade;       // "A" "B" "C" G1–G3, "L" listed; "D" "E" "F" when a grade code is given
    int weightRule = -1; // 1–4
    QString track;       // "11" "17" "23" "24", "51" steeplechase
    int distance = -1;
    int weather = -1, going = -1;
    int fieldSize = -1;
    int edition = -1;
    bool pastOnly = false; // a run known only from a horse's record: its day is not filed
    // What the texts said, turned into the category and track once the race's year and
    // racecourse are known (they may come from another file): -1 where not given.
    int surface = -1, direction = -1;                      // SurfaceKind, Direction
    int condAge = -1, condOlder = -1, condJump = -1, condArab = -1; // Condition
    int condAmount = -1; // a money class's amount in 万, named by the race's date once it is known
    bool foreign = false;                                  // a racecourse outside JRA's ten
};

struct RunnerRecord {
    QString raceId;
    bool pastOnly = false; // of a run known only from a horse's record
    int uma = -1, frame = -1;
    int place = -1; // 0: ran without a place (中止, 取消, ...)
    QString horseKey, horseName;
    int sex = -1, age = -1, birthYear = -1, birthDate = -1; // birthDate MMDD
    int weight = -1;                                         // tenths of a kilogram
    QString jockey, trainer;
    int jockeyKind = -1, trainerKind = -1;
    QString jockeyCode, trainerCode; // as a file gives them: taken for a new person when free
    // Who the person is: the code a file gives ("#0123"), else the name. Two people of one name
    // are told apart by their codes.
    QString jockeyKey, trainerKey;
    QString runJockey;               // the jockey as past runs name him, when another text
    int time = -1;                         // tenths of a second
    std::array<int, 4> corners{-1, -1, -1, -1};
    int last3f = -1, odds = -1, popularity = -1, bodyWeight = -1; // odds in tenths
    QString owner;
    int coat = -1;
    QString sire, dam, damSire, damDam;
    QString otherHorse;  // for a run known only from a horse's record
    int winnerTime = -1; // the same
};

struct Problem {
    QString file;
    qint64 line = 0;
    int column = 0; // 1-based; 0 for the whole row
    QString text;
    QString where() const;   // "file:line:col"
    QString shown() const;   // where() + ": " + text
};

// One results row as records, or the problem that makes it a bad row.
struct ParsedRow {
    RaceRecord race;
    RunnerRecord runner;
};
// A row of a results, odds or races file: its race and (results, odds) its runner; what another
// file may give (the date, the horse's name) is not required here.
std::optional<ParsedRow> parseResultsRow(const ResultsColumns& cols, const QStringList& cells, Problem* problem);

// Fields of the records that several files may give, for merging the rows of one race or runner:
// the field's name as messages show it and the column that gives it.
template <typename Record>
struct MergeField {
    const char* name;
    Col col;
    int Record::*number = nullptr;
    QString Record::*text = nullptr;
    int corner = -1; // a runner's corner 1–4 (0-based)
};
extern const std::vector<MergeField<RaceRecord>> RaceFields;
extern const std::vector<MergeField<RunnerRecord>> RunnerFields;
// Fills what `into` lacks from `from`; false with *field the first field both give differently.
template <typename Record>
bool merge(Record& into, const Record& from, const std::vector<MergeField<Record>>& fields, const MergeField<Record>** field);
template <typename Record>
QString valueText(const Record& r, const MergeField<Record>& f);

// Once every file is read: the category and track from what the texts said, and whether the race
// can be filed (its date, racecourse, race number); false with *problem and the field to name.
bool finishRace(RaceRecord& race, QString* problem, Col* column);

struct PayRecord {
    QString raceId;
    Pool pool;
    int entry = 0;   // 1-based within the pool
    int first = 0, second = 0;
    qint64 yen = 0;
    int third = 0;   // 3連複, 3連単
};
// A payouts row: every paid combination it holds (wide: many, long: one).
std::optional<std::vector<PayRecord>> parsePayoutsRow(const Recognised& r, const QStringList& cells,
                                                      Problem* problem);

// The store's key of a race id as a row writes it: narrowed, trimmed.
QString raceKeyOf(const QString& cell);

// The day a race belongs to: racecourse, year, meeting and day.
QString dayKey(const RaceRecord& r);

} // namespace ts::csvin

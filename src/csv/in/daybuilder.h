#pragma once
// Builds the files of one race day, and the jockey and trainer files, from the run store: the card
// and horse file always, the results file when the day's rows have places. Past runs and career
// statistics come from the horse's earlier rows, gathered for all days in one walk over the runs;
// the people's statistics from the rows of the latest year imported and the year before.
#include "csv/in/runstore.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace ts::csvin {

struct DayFiles {
    QString name;                          // "21東京31": year, racecourse, meeting, day
    QString cardPath, horsePath, resultsPath; // in the data tree
    QByteArray card, horse, results;       // results empty when the day has no places
    int cut = 0;                           // values the files could not hold whole
};

// What a horse record holds of the horse's runs before its race: counts of places and the five
// latest runs as the record's bytes.
struct Career {
    // Firsts, seconds, thirds and worse on each surface by direction (turf right and left, dirt
    // right and left), then by surface and distance band (turf short, middle, long, dirt the same).
    std::array<std::array<int, 4>, 10> counts{};
    QByteArrayView runs; // five past-run entries, the latest first, blank where there are fewer; empty for none
    int cut = 0;         // values the runs' entries could not hold whole
};

// A day to build and the careers of its runners, each as of its race's date.
struct DayCareers {
    QString key;
    struct Runner {
        int uma;
        std::array<std::array<int, 4>, 10> counts;
        int cut;
        qsizetype runs; // where its entries are in `runs`; -1 for none
    };
    struct Race {
        QString raceId;
        std::vector<Runner> runners; // by horse number
    };
    std::vector<Race> races;
    QByteArray runs;
    Career of(const QString& raceId, int uma) const;
};

// Walks the runs of the store of `rootDir` once in date order, keeping for each horse only its
// career so far, and hands each day on the store's pending list to `take` once the walk has passed
// its races. False when the store could not be read (*error says why) or `take` returned false.
bool walkDays(const QString& rootDir, const std::function<bool(DayCareers&&)>& take, QString* error);

// Codes of the people by their keys (role 1 jockeys, 2 trainers).
struct Codes {
    QHash<QString, QString> jockeys, trainers;
};
Codes codes(RunStore& store);

// The names and paths of the day's files (contents empty), from its key.
DayFiles dayNames(const QString& dayKey);

// The files of `day.key`, with its runners' careers from walkDays; none when the store holds no
// filed race of it.
std::optional<DayFiles> buildDay(RunStore& store, const DayCareers& day, const Codes& codes);

// A jockey or trainer file: the records of `kept` (bytes of records of other codes, left as they
// are) and one record per person of the store.
QByteArray buildPeople(RunStore& store, int role, const QByteArray& kept, int* cut);

} // namespace ts::csvin

#pragma once
// Builds the files of one race day, and the jockey and trainer files, from the run store: the card
// and horse file always, the results file when the day's rows have places. Past runs and career
// statistics come from the horse's earlier rows; the people's statistics from the rows of the latest
// year imported and the year before.
#include "csv/in/runstore.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <unordered_map>

namespace ts::csvin {

struct DayFiles {
    QString name;                          // "21東京31": year, racecourse, meeting, day
    QString cardPath, horsePath, resultsPath; // in the data tree
    QByteArray card, horse, results;       // results empty when the day has no places
    int cut = 0;                           // values the files could not hold whole
};

// The horses' runs, loaded once per horse and dropped once the days built pass its last run.
class Histories {
public:
    explicit Histories(RunStore& store) : m_store(store) {}
    const std::vector<HistoryRun>& of(const QString& horseKey);
    void dropBefore(int date);

private:
    RunStore& m_store;
    std::unordered_map<QString, std::vector<HistoryRun>> m_runs;
    int m_earliestLast = 0; // the earliest last run of a horse held: nothing to drop before it
};

// Codes of the people by their keys (role 1 jockeys, 2 trainers).
struct Codes {
    QHash<QString, QString> jockeys, trainers;
};
Codes codes(RunStore& store);

// The names and paths of the day's files (contents empty), from its key.
DayFiles dayNames(const QString& dayKey);

// The files of `dayKey`; none when the store holds no filed race of it.
std::optional<DayFiles> buildDay(RunStore& store, const QString& dayKey, Histories& histories, const Codes& codes);

// A jockey or trainer file: the records of `kept` (bytes of records of other codes, left as they
// are) and one record per person of the store.
QByteArray buildPeople(RunStore& store, int role, const QByteArray& kept, int* cut);

} // namespace ts::csvin

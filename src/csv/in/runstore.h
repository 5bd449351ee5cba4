#pragma once
// The run store: every row imported from CSV, kept in a SQLite file in the data root, from which the
// day files are built. A row that comes again merges into the stored one (a value the new row lacks
// keeps the stored value), and each change says whether anything changed, so that importing the
// same file twice changes nothing.
#include "csv/in/records.h"
#include "platform/sqlite.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ts::csvin {

inline const char* const RunStoreName = "runs.sqlite";
// The mark in its header (PRAGMA application_id): "TSRN".
inline constexpr qint32 RunStoreId = 0x5453524e;

// A runner as the store writes it: the values of its columns in the order the store binds them,
// its texts in UTF-8. It is made where the record is (on the threads that parse the rows), so that
// the thread of the store's one connection only hands bytes over.
struct RunnerRow {
    static constexpr int Columns = 35;
    using Values = std::array<qint32, Columns>;
    RunnerRow() = default;
    explicit RunnerRow(const RunnerRecord& r);
    QByteArray texts; // one after another
    Values values{};  // a number (-1: none), or where a text ends in texts
};

// One stored race with its day's fields.
struct StoredRace {
    RaceRecord race;
    std::vector<RunnerRecord> runners; // by horse number
    std::vector<PayRecord> payouts;    // by pool and entry
};

class RunStore {
public:
    // Opens (creating) the store of the data root `rootDir` and brings its schema up to date.
    bool open(const QString& rootDir);
    sql::Database& db() { return m_db; }
    QString error() const { return m_db.error(); }

    // Merge a row's race and runner; *changed says whether the stored rows changed.
    bool putRace(const RaceRecord& r, bool* changed);
    // A runner's row as it is to be stored: a horse key that joined an id takes the id, and the
    // key is kept for the next join. Called for each runner in turn, before putRunner.
    void keyRunner(RunnerRow* row);
    // Merges the runner's row; *changed says whether the stored rows changed. It uses nothing of
    // the store but the connection, so it may run on another thread than keyRunner.
    bool putRunner(QByteArrayView texts, const RunnerRow::Values& values, bool* changed);
    // The race's paid combinations become `pays` (all pools the file gives); *changed as above.
    bool putPayouts(const QString& raceId, const std::vector<PayRecord>& pays, bool* changed);
    // Opens the store of `rootDir` only to read it (never created, never migrated): for the pools the
    // day files do not hold. False when there is none or it cannot be read.
    bool openToRead(const QString& rootDir);
    // Every paid combination of a race, by pool and entry.
    std::vector<PayRecord> payouts(const QString& raceId);
    bool hasRace(const QString& raceId);

    // The file's size in bytes, as far as this connection sees it.
    qint64 bytes();
    // For a load larger than the store: the indexes beside the tables' keys taken out, to be built
    // afresh once the rows are in (buildIndexes, in the same transaction, with the definitions
    // they had), which is much faster than keeping them up row by row.
    bool dropIndexes();
    bool buildIndexes();
    // Such a load goes through a rollback journal rather than the WAL: its new pages are written
    // once, not into the WAL and again into the file when the WAL is copied back. False when the
    // mode could not change (another connection has the file open); it then stays as it was.
    bool setRollbackJournal(bool rollback);

    // Days filed from the store, and days whose files are still to be written.
    bool isOwnDay(const QString& dayKey);
    bool markOwnDay(const QString& dayKey);
    bool addPending(const QString& dayKey);
    bool removePending(const QString& dayKey);
    QStringList pending(); // in date order; the people files' entry last
    // Day keys of filed (not run-only) races dated `from` or later, in date order.
    QStringList daysFrom(int from);
    int dateOfRace(const QString& raceId);
    // The stored race (its fields as filed), if any.
    std::optional<RaceRecord> race(const QString& raceId);
    bool hasRunner(const QString& raceId, int uma);
    // Takes out the runners of a race that is not filed after all (its rows were left out).
    bool dropRuns(const QString& raceId);
    // The filed days of a racecourse in a year: date → meeting and day numbers.
    std::map<int, std::pair<int, int>> meetingDays(int course, int year);

    std::vector<StoredRace> day(const QString& dayKey);

    // One horse across sources: a horse known by name and birth year ("name:…") whose name and year
    // are those of exactly one horse known by its id ("id:…") is that horse; its runs take the id,
    // now and in every later import. A name and year that agree with two or more ids are reported in
    // `problems` and kept apart. *earliest becomes the earliest date of a run that joined, if sooner.
    bool joinHorses(int* earliest, QStringList* problems);

    // People by their key (RunnerRecord::jockeyKey): the code given (kept once given), the name and
    // the kind known last.
    struct Person {
        QString key, name, code;
        int kind = -1;
    };
    std::vector<Person> people(int role); // role 1 jockeys, 2 trainers
    bool putPerson(int role, const Person& p);
    int latestDate();

private:
    sql::Database m_db;
    // Horse keys in UTF-8, as runners are bound.
    std::unordered_map<QByteArray, QByteArray> m_joined; // name key → the id key it joined
    std::unordered_set<QByteArray> m_written;            // the horse keys written since the last join
    std::unique_ptr<sql::Statement> m_putRace, m_putRunner, m_hasRace, m_payouts, m_deletePayouts, m_dateOfRace;
    std::unordered_map<std::size_t, std::unique_ptr<sql::Statement>> m_insertPayouts; // by rows
    QList<QByteArray> m_dropped; // the definitions of the indexes taken out
};

// The entry of the pending list that stands for the jockey and trainer files.
inline const char* const PeoplePending = "~people";

} // namespace ts::csvin

#pragma once
// The one way the program talks to its SQLite stores: a connection opened with WAL, a busy
// timeout and foreign keys; prepared statements; a transaction that rolls back unless committed;
// the schema version in PRAGMA user_version, raised by an ordered list of migrations; the store's
// mark in PRAGMA application_id, so that a file of another program is never taken for one.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ts::sql {

class Database;

// A prepared statement. bind() counts from 1 as SQLite does; step() returns true while a row is
// there. Every failure (of a bind too) is kept on the database (error()), so a caller checks once
// per change, and a read loop once after its last step. No statement runs in a Transaction whose
// BEGIN failed.
class Statement {
public:
    Statement(Database& db, const char* text);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, qint64 value);
    Statement& bind(int index, const QString& value);
    Statement& bind(int index, const QByteArray& value);
    // UTF-8 text taken as it is, not copied: the bytes stay valid until reset().
    Statement& bindUtf8(int index, QByteArrayView utf8);
    Statement& bindNull(int index);
    bool step();           // true: a row is there; false: done or failed (see Database::ok())
    bool done() const;     // the last step() reached the end (not a failure)
    bool run();            // steps to the end; true when it succeeded
    void reset();          // for the next binding of the same statement

    qint64 integer(int column) const;
    QString text(int column) const;
    // The text's UTF-8 bytes as the statement holds them: valid until the next step or reset.
    QByteArrayView utf8(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    void check(int rc);
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_done = false;
};

// What a store is: its mark (PRAGMA application_id) and the migrations that make its tables.
struct Schema {
    qint32 applicationId;
    const std::vector<const char*>& migrations;
};

// Only reading: the file is opened read-only (also on a read-only medium) and never created.
enum class Access { Write, Read };

// A connection belongs to the object that opened it and is used by one thread at a time, so it is
// opened without SQLite's lock around every call (SQLITE_OPEN_NOMUTEX): reading a column is a call.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when asked) the file, with WAL, foreign keys and a busy timeout of
    // `busyMs`, so that a second program waits for a writer instead of failing at once.
    bool open(const QString& path, bool create = true, int busyMs = 10000);
    // Opens a store of the program. With Write the file is created when missing and migrated;
    // a new file and its journal are the user's alone (0600), and an existing one readable by
    // others is made so (said once on the log). A file that is not this store is refused before
    // anything is written to it: another application_id, or tables the migrations do not make.
    bool openStore(const QString& path, const Schema& schema, Access access, int busyMs = 10000);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    bool exec(const char* sql);      // one or more statements without results
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; } // the first failure since clearError()
    void clearError() { m_error.clear(); m_code = 0; }
    // The first failure was SQLite finding the file damaged (SQLITE_CORRUPT, SQLITE_NOTADB).
    bool damaged() const;
    // PRAGMA integrity_check's answer ("ok" for a sound file), its first lines.
    QString integrity();
    qint64 lastInsertId() const;
    int changes() const;

    // The schema version (PRAGMA user_version) and the migrations that raise it: migration i
    // brings version i to i + 1, each in its own transaction. A file newer than the program
    // knows is refused rather than written.
    int version();
    bool migrate(const std::vector<const char*>& migrations, qint32 applicationId = 0);

    sqlite3* handle() const { return m_db; }
    void fail(const QString& what, int code = 0); // records a failure (the first one is kept)

private:
    bool settle(int busyMs);
    QString foreignness(const Schema& schema);
    friend class Statement;
    friend class Transaction;
    sqlite3* m_db = nullptr;
    bool m_halted = false; // a Transaction could not begin
    QString m_error;
    int m_code = 0;
    QString m_path;
};

// The hook a test sets to make the store fail as a damaged file or a failing disk would: asked
// before each step of a statement and each exec, it returns the SQLite result code to fail with
// (SQLITE_IOERR, SQLITE_CORRUPT, ...) or 0 to let it run. Returns the hook it replaces.
using FaultHook = std::function<int(const char* sql)>;
FaultHook setFaultHook(FaultHook hook);

// BEGIN IMMEDIATE on construction (the write lock is taken at once, so two writers queue
// instead of deadlocking on an upgrade); ROLLBACK in the destructor unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool commit(); // false when anything in the transaction failed or the commit did
private:
    Database& m_db;
    bool m_open = false;
};

} // namespace ts::sql

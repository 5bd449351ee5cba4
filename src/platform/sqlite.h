#pragma once
// The one way the program talks to its SQLite stores: a connection opened with WAL, a busy
// timeout and foreign keys; prepared statements; a transaction that rolls back unless committed;
// the schema version in PRAGMA user_version, raised by an ordered list of migrations.
#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ts::sql {

class Database;

// A prepared statement. bind() counts from 1 as SQLite does; step() returns true while a row is
// there. Every failure is kept on the database (error()), so a caller checks once per change.
class Statement {
public:
    Statement(Database& db, const char* text);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, qint64 value);
    Statement& bind(int index, const QString& value);
    Statement& bind(int index, const QByteArray& value);
    Statement& bindNull(int index);
    bool step();           // true: a row is there; false: done or failed (see Database::ok())
    bool run();            // steps to the end; true when it succeeded
    void reset();          // for the next binding of the same statement

    qint64 integer(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when asked) the file, with WAL, foreign keys and a busy timeout of
    // `busyMs`, so that a second program waits for a writer instead of failing at once.
    bool open(const QString& path, bool create = true, int busyMs = 10000);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    bool exec(const char* sql);      // one or more statements without results
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; } // the first failure since clearError()
    void clearError() { m_error.clear(); }
    qint64 lastInsertId() const;
    int changes() const;

    // The schema version (PRAGMA user_version) and the migrations that raise it: migration i
    // brings version i to i + 1, each in its own transaction. A file newer than the program
    // knows is refused rather than written.
    int version();
    bool migrate(const std::vector<const char*>& migrations);

    sqlite3* handle() const { return m_db; }
    void fail(const QString& what); // records a failure (the first one is kept)

private:
    sqlite3* m_db = nullptr;
    QString m_error;
    QString m_path;
};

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

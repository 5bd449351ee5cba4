#include "platform/sqlite.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace ts::sql {

Statement::Statement(Database& db, const char* text) : m_db(db)
{
    if (!db.isOpen()) {
        db.fail(u"database not open"_s);
        return;
    }
    if (sqlite3_prepare_v2(db.handle(), text, -1, &m_stmt, nullptr) != SQLITE_OK)
        db.fail(QString::fromUtf8(sqlite3_errmsg(db.handle())));
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement& Statement::bind(int index, qint64 value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement& Statement::bind(int index, const QString& value)
{
    if (m_stmt) {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

Statement& Statement::bind(int index, const QByteArray& value)
{
    if (m_stmt)
        sqlite3_bind_blob(m_stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index)
{
    if (m_stmt)
        sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool Statement::step()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_db.fail(QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
    return false;
}

bool Statement::run()
{
    if (!m_stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        m_db.fail(QString::fromUtf8(sqlite3_errmsg(m_db.handle())));
        return false;
    }
    return true;
}

void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

qint64 Statement::integer(int column) const { return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0; }

QString Statement::text(int column) const
{
    if (!m_stmt)
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

QByteArray Statement::blob(int column) const
{
    if (!m_stmt)
        return {};
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return p ? QByteArray(p, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

bool Statement::isNull(int column) const
{
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Database::~Database() { close(); }

bool Database::open(const QString& path, bool create, int busyMs)
{
    // Without the allocator's statistics, which take one lock for every allocation of every
    // connection: connections on several threads would queue on it. Set before the library starts.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(configured);
    close();
    m_error.clear();
    m_path = path;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        fail(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : u"out of memory"_s);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyMs);
    // WAL with synchronous=FULL: a committed change survives a power loss, and readers never
    // block the writer. Switching a new file to WAL needs a lock that the busy handler does not
    // wait for: a second program opening the same new file at that moment is told "locked" at
    // once, so the switch is tried again for as long as a change would wait.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int rc = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        if (!busy || std::chrono::steady_clock::now() - start > std::chrono::milliseconds(busyMs)) {
            if (rc != SQLITE_OK)
                fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ok())
        exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    if (!ok()) {
        close();
        return false;
    }
    return true;
}

void Database::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool Database::exec(const char* sql)
{
    if (!m_db) {
        fail(u"database not open"_s);
        return false;
    }
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        fail(QString::fromUtf8(message ? message : sqlite3_errmsg(m_db)));
        sqlite3_free(message);
        return false;
    }
    return true;
}

qint64 Database::lastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }
int Database::changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

void Database::fail(const QString& what)
{
    if (m_error.isEmpty())
        m_error = m_path.isEmpty() ? what : m_path + u": "_s + what;
}

int Database::version()
{
    Statement s(*this, "PRAGMA user_version");
    return s.step() ? int(s.integer(0)) : -1;
}

bool Database::migrate(const std::vector<const char*>& migrations)
{
    const int have = version();
    if (have < 0)
        return false;
    if (have > int(migrations.size())) {
        fail(u"the file is of a newer version (%1) than this program knows (%2)"_s.arg(have).arg(migrations.size()));
        return false;
    }
    for (;;) {
        Transaction t(*this);
        // Read again under the write lock: a second program opening the same new file may have
        // migrated it while this one waited.
        const int v = version();
        if (v < 0 || v >= int(migrations.size()))
            return v >= 0;
        exec(migrations[std::size_t(v)]);
        exec(QByteArray("PRAGMA user_version=" + QByteArray::number(v + 1)).constData());
        if (!t.commit())
            return false;
    }
}

Transaction::Transaction(Database& db) : m_db(db)
{
    db.clearError(); // a change is judged by its own statements only
    m_open = db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (m_open)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::commit()
{
    if (!m_open)
        return false;
    if (!m_db.ok())
        return false; // the destructor rolls back
    if (!m_db.exec("COMMIT"))
        return false;
    m_open = false;
    return true;
}

} // namespace ts::sql

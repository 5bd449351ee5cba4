/*
 * Wraps SQLite connections, prepared statements and transactions so that failures gather in one
 * place, the Database, whose first recorded error stays until it is cleared. A Statement reports
 * failed binds and steps there, and a Transaction clears that error on starting and consults it
 * before committing. Opening a store runs in a fixed order: refuse links, create the file
 * privately, check whose file it is, tighten its modes, switch to WAL, then migrate. The ownership
 * check comes before the steps that write to an existing file. A Transaction that cannot begin
 * halts its connection, so statements meant for it do not run outside it.
 */
#include "platform/sqlite.h"

#include "platform/datatree.h"

#include <QDebug>
#include <QStringList>

#include <sqlite3.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ts::sql {

namespace {
// Made on first use, so that a hook may be set during static initialisation of another file. Calls
// to the hook take no lock.
FaultHook& faultHook()
{
    static FaultHook hook;
    return hook;
}

// An empty hook gives 0, which callers read as "run the real statement".
int injected(const char* sql)
{
    const FaultHook& hook = faultHook();
    return hook ? hook(sql) : 0;
}

QString codeText(int rc) { return QString::fromUtf8(sqlite3_errstr(rc)); }
} // namespace

FaultHook setFaultHook(FaultHook hook) { return std::exchange(faultHook(), std::move(hook)); }

// When preparing fails, m_stmt stays null and the failure is on the database. The other methods
// test for that null, so a caller may bind, step and read without checking here first.
Statement::Statement(Database& db, const char* text) : m_db(db)
{
    if (!db.isOpen()) {
        db.fail(u"database not open"_s);
        return;
    }
    if (sqlite3_prepare_v2(db.handle(), text, -1, &m_stmt, nullptr) != SQLITE_OK)
        db.fail(QString::fromUtf8(sqlite3_errmsg(db.handle())));
}

// Finalizing a null statement does nothing, so a failed prepare needs no special case.
Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::check(int rc)
{
    if (rc != SQLITE_OK)
        m_db.fail(QString::fromUtf8(sqlite3_errmsg(m_db.handle())), rc);
}

Statement& Statement::bind(int index, qint64 value)
{
    if (m_stmt)
        check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, const QString& value)
{
    if (m_stmt) {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because utf8 is
        // gone at the end of this block.
        check(sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }
    return *this;
}

Statement& Statement::bind(int index, const QByteArray& value)
{
    if (m_stmt)
        check(sqlite3_bind_blob(m_stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT));
    return *this;
}

// SQLITE_STATIC tells SQLite to keep only the pointer. A view with a null data pointer binds NULL,
// not empty text.
Statement& Statement::bindUtf8(int index, QByteArrayView utf8)
{
    if (m_stmt)
        check(sqlite3_bind_text(m_stmt, index, utf8.data(), int(utf8.size()), SQLITE_STATIC));
    return *this;
}

Statement& Statement::bindNull(int index)
{
    if (m_stmt)
        check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool Statement::step()
{
    // Cleared before the early returns, so that a step that fails or does not run is not taken for
    // a finished one.
    m_done = false;
    if (!m_stmt || m_db.m_halted)
        return false;
    // An injected failure takes the place of the real step. Its message comes from the code alone,
    // as the connection itself has seen no error.
    if (const int rc = injected(sqlite3_sql(m_stmt))) {
        m_db.fail(codeText(rc), rc);
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        m_done = true;
    else
        m_db.fail(QString::fromUtf8(sqlite3_errmsg(m_db.handle())), rc);
    return false;
}

bool Statement::done() const { return m_done; }

bool Statement::run()
{
    // Rows are stepped over unread. The loop also ends on a failure, which is why the answer is
    // m_done and not the last step's result.
    while (step()) {
    }
    return m_done;
}

void Statement::reset()
{
    m_done = false;
    if (m_stmt) {
        // The result is not needed: it repeats the error of the last step, which step() has
        // already recorded.
        sqlite3_reset(m_stmt);
        // A reset alone keeps the old values. Clearing them makes a parameter that is not bound
        // again NULL, and drops the pointers bindUtf8() left.
        sqlite3_clear_bindings(m_stmt);
    }
}

qint64 Statement::integer(int column) const { return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0; }

QString Statement::text(int column) const
{
    if (!m_stmt)
        return {};
    // The text is fetched before its length is asked for, because the fetch may convert the value
    // to UTF-8 and so change its byte count. SQL NULL gives a null pointer and becomes a null
    // QString.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

QByteArrayView Statement::utf8(int column) const
{
    if (!m_stmt)
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

QByteArray Statement::blob(int column) const
{
    if (!m_stmt)
        return {};
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come back
    // as an empty array; isNull() tells them apart.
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
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    // A failed open may still hand out a handle. It holds the error message, so it is read first
    // and closed after.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        fail(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : u"out of memory"_s);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    return settle(busyMs);
}

// Brings a freshly opened connection to its working state. On failure the connection is closed but
// the error stays readable.
bool Database::settle(int busyMs)
{
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyMs);
    // WAL with synchronous=FULL: a committed change survives a power loss, and readers never
    // block the writer. Switching a new file to WAL needs a lock that the busy handler does not
    // wait for: a second program opening the same new file at that moment is told "locked" at
    // once, so the switch is tried again for as long as a change would wait.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int rc = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // Extended result codes carry the basic code in their low byte: SQLITE_BUSY_SNAPSHOT is
        // 517, and 517 & 0xff is 5, SQLITE_BUSY.
        const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        if (!busy || std::chrono::steady_clock::now() - start > std::chrono::milliseconds(busyMs)) {
            if (rc != SQLITE_OK)
                fail(QString::fromUtf8(sqlite3_errmsg(m_db)), rc);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Both settings belong to the connection, not to the file, so they are made at each open.
    if (ok())
        exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    if (!ok()) {
        close();
        return false;
    }
    return true;
}

// Leaves m_error, m_code and m_path as they are, so a caller can close first and report
// afterwards. sqlite3_close_v2 puts off freeing the connection while statements are unfinalized,
// so a Statement may still be destroyed later.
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
    // No new error is recorded: the failed BEGIN has already left one.
    if (m_halted)
        return false;
    if (const int rc = injected(sql)) {
        fail(codeText(rc), rc);
        return false;
    }
    char* message = nullptr;
    if (const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message); rc != SQLITE_OK) {
        // The message is copied into a QString before SQLite's buffer is freed.
        fail(QString::fromUtf8(message ? message : sqlite3_errmsg(m_db)), rc);
        sqlite3_free(message);
        return false;
    }
    return true;
}

qint64 Database::lastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }
int Database::changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

void Database::fail(const QString& what, int code)
{
    // Later failures often only follow from the first, so they do not replace it. A code of 0
    // marks a failure that came without an SQLite code.
    if (m_error.isEmpty()) {
        m_error = m_path.isEmpty() ? what : m_path + u": "_s + what;
        m_code = code;
    }
}

bool Database::damaged() const
{
    // The mask lets extended codes count too: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11,
    // SQLITE_CORRUPT.
    return (m_code & 0xff) == SQLITE_CORRUPT || (m_code & 0xff) == SQLITE_NOTADB;
}

// Problems come back as text and are not recorded with fail(), so ok() does not change. The check
// stops after five problems, and a walk that breaks off adds SQLite's own message as the last
// entry.
QString Database::integrity()
{
    if (!m_db)
        return {};
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA integrity_check(5)", -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(m_db));
    QStringList lines;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE)
        lines << QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
    return lines.join(u"; "_s);
}

namespace {
// The tables the migrations make, found by running them on an empty database in memory.
std::set<QString> tablesOf(const std::vector<const char*>& migrations)
{
    std::set<QString> out;
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK) {
        for (const char* m : migrations)
            sqlite3_exec(db, m, nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
    }
    // Reached after a failed open too, since a handle may exist even then.
    sqlite3_close(db);
    return out;
}

// A store that others may read is made the user's alone, with the journal files beside it.
void makePrivate(const QString& path)
{
    bool told = false;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QByteArray name = fs::encodeName(path) + suffix;
        struct stat st;
        // Skips links, files of another owner and files already private. Mode 0644 has bits in 077
        // and becomes 0644 & 0700 = 0600, while 0600 is left alone.
        if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) == 0 || st.st_uid != ::geteuid())
            continue;
        if (::chmod(name.constData(), st.st_mode & 0700) == 0 && !told) {
            qWarning().noquote() << u"%1 は他のユーザーも読める設定でした。持ち主だけが読み書きできるようにしました (0600)"_s.arg(
                fs::shownName(path));
            told = true;
        }
    }
}

// A failed query counts as writable, so the store is then opened in the ordinary way.
bool readOnlyMedium(const QString& path)
{
    struct statvfs v;
    return ::statvfs(fs::encodeName(path).constData(), &v) == 0 && (v.f_flag & ST_RDONLY);
}
} // namespace

// Returns an empty string when the file may be used as this store, otherwise the reason it may
// not. An equal mark is enough; 0 means unmarked and leads to a comparison of table names; another
// value is refused.
QString Database::foreignness(const Schema& schema)
{
    Statement id(*this, "PRAGMA application_id");
    const qint64 have = id.step() ? id.integer(0) : -1;
    if (!ok())
        return error();
    if (have == schema.applicationId)
        return {};
    if (have != 0)
        return u"このプログラムのファイルではありません (application_id %1)"_s.arg(have);
    // No mark: a new file, or one an earlier version made, holds no table the migrations do not make.
    static std::map<const void*, std::set<QString>> known;
    static std::mutex m;
    std::set<QString> ours;
    {
        // The map is shared by all connections, which may be on different threads. Its key is the
        // address of the migrations vector, so that vector must keep its address and contents
        // while the program runs.
        const std::lock_guard lock(m);
        auto it = known.find(&schema.migrations);
        if (it == known.end())
            it = known.emplace(&schema.migrations, tablesOf(schema.migrations)).first;
        // Copied so that the query below runs without the lock.
        ours = it->second;
    }
    // SQLite's own tables, such as sqlite_sequence, are left out of the comparison.
    Statement tables(*this, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
    while (tables.step())
        if (!ours.count(tables.text(0)))
            return u"このプログラムのファイルではありません (表 %1 があります)"_s.arg(tables.text(0));
    return ok() ? QString() : error();
}

bool Database::openStore(const QString& path, const Schema& schema, Access access, int busyMs)
{
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(configured);
    close();
    clearError();
    m_path = path;
    const QByteArray name = fs::encodeName(path);
    struct stat link;
    if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        fail(u"シンボリックリンクです。リンクは辿りません (リンク先のファイルそのものをここに置いて下さい)"_s, SQLITE_CANTOPEN);
        return false;
    }
    if (access == Access::Write) {
        // Made here, not by SQLite, which would give it the umask's modes.
        struct stat st;
        // -2 means that something already has this name and nothing is to be made. O_EXCL lets -1
        // with EEXIST show that another program made the file in between, which is fine too.
        // SQLite takes the resulting empty file for a new database.
        const int fd = ::lstat(name.constData(), &st) == 0
                           ? -2
                           : ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        else if (fd == -1 && errno != EEXIST) {
            fail(QString::fromLocal8Bit(std::strerror(errno)), SQLITE_CANTOPEN);
            return false;
        }
    }
    QByteArray target = name;
    int flags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX | (access == Access::Write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    if (access == Access::Read && readOnlyMedium(path)) {
        // Nothing can change it there, and SQLite need not make the journal's index beside it.
        target = "file:" + name.toPercentEncoding("/") + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    if (const int rc = sqlite3_open_v2(target.constData(), &m_db, flags, nullptr); rc != SQLITE_OK) {
        fail(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : u"out of memory"_s, rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Adds advice to the recorded error and returns false for the caller to pass on. It works
    // after close() too, because that keeps m_code and m_error.
    const auto hinted = [&] {
        // A disk that filled up leaves the last changes in the journal beside the file; they are
        // written back when the store opens with room again.
        const int code = m_code & 0xff;
        if ((code == SQLITE_IOERR || code == SQLITE_FULL) && fs::exists(path + u"-wal"))
            m_error += u"\n(ディスクの空きがないかもしれません。空きを作ってからもう一度して下さい。%1-wal の変更はそのときに書き戻されます)"_s
                           .arg(fs::shownName(path));
        return false;
    };
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyMs);
    // Must come before makePrivate() and settle(), which change the file's modes and its journal
    // mode; a file of another program is to stay untouched.
    if (const QString why = foreignness(schema); !why.isEmpty()) {
        clearError();
        fail(why, SQLITE_NOTADB);
        close();
        return false;
    }
    makePrivate(path);
    // A reader does not migrate: a file of an older version opens with the tables it has, and only
    // a newer one is refused.
    if (access == Access::Read) {
        const int v = version();
        if (v > int(schema.migrations.size()))
            fail(u"the file is of a newer version (%1) than this program knows (%2)"_s.arg(v).arg(schema.migrations.size()));
        if (!ok()) {
            close();
            return false;
        }
        return true;
    }
    if (!settle(busyMs))
        return hinted();
    makePrivate(path); // the journal files just made
    // Unlike settle(), migrate() leaves the connection open when it fails, so it is closed here.
    if (!migrate(schema.migrations, schema.applicationId)) {
        close();
        return hinted();
    }
    return true;
}

// Gives -1 on failure, as 0 is the valid version of a new file.
int Database::version()
{
    Statement s(*this, "PRAGMA user_version");
    return s.step() ? int(s.integer(0)) : -1;
}

bool Database::migrate(const std::vector<const char*>& migrations, qint32 applicationId)
{
    const int have = version();
    if (have < 0)
        return false;
    if (have > int(migrations.size())) {
        fail(u"the file is of a newer version (%1) than this program knows (%2)"_s.arg(have).arg(migrations.size()));
        return false;
    }
    // Each round is one transaction that raises the version by one. With three migrations a new
    // file goes through versions 0, 1 and 2, and a fourth round finds 3 and ends.
    for (;;) {
        Transaction t(*this);
        // Read again under the write lock: a second program opening the same new file may have
        // migrated it while this one waited.
        const int v = version();
        if (v < 0)
            return false;
        bool marked = false; // the file's mark set now (a new file, or one an earlier version made)
        if (applicationId != 0) {
            Statement id(*this, "PRAGMA application_id");
            // The mark is written inside the transaction, so it is committed together with this
            // round's migration or rolled back with it.
            marked = id.step() && id.integer(0) != applicationId
                  && exec(QByteArray("PRAGMA application_id=" + QByteArray::number(applicationId)).constData());
        }
        // With no migration left, a commit is needed only if the mark was just set; otherwise the
        // destructor rolls back a transaction that changed nothing.
        if (v >= int(migrations.size()))
            return marked ? t.commit() : ok();
        // The results of these two calls are not looked at, because commit() refuses once an error
        // is recorded. Tables and version number therefore change together or not at all.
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
    // Without its transaction, each statement of the change would be committed on its own.
    db.m_halted = !m_open;
}

Transaction::~Transaction()
{
    // Lifts the halt, so statements after this change can run again.
    m_db.m_halted = false;
    // Calls SQLite directly, past the fault hook and fail(), so the error that caused the rollback
    // remains the one reported.
    if (m_open)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::commit()
{
    if (!m_open)
        return false;
    if (!m_db.ok())
        return false; // the destructor rolls back
    // After a failed COMMIT m_open stays true, so the destructor still rolls back.
    if (!m_db.exec("COMMIT"))
        return false;
    m_open = false;
    return true;
}

} // namespace ts::sql

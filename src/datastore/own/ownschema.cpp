#include "datastore/own/ownstore.h"

#include "platform/text.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace ts::own {

namespace {

const std::vector<const char*> Migrations = {
    // 1: marks by runner of a race, notes by horse, bets as recorded.
    "CREATE TABLE marks(day TEXT NOT NULL, race INTEGER NOT NULL, uma INTEGER NOT NULL, mark TEXT NOT NULL,"
    "                   PRIMARY KEY(day, race, uma));"
    "CREATE TABLE notes(id INTEGER PRIMARY KEY, horse TEXT NOT NULL, born_year INTEGER NOT NULL,"
    "                   born TEXT NOT NULL, text TEXT NOT NULL, written TEXT NOT NULL,"
    "                   UNIQUE(horse, born_year, text, written));"
    "CREATE INDEX notes_horse ON notes(horse, born_year);"
    "CREATE TABLE bets(id INTEGER PRIMARY KEY, day TEXT NOT NULL, race INTEGER NOT NULL, ticket TEXT NOT NULL,"
    "                  numbers TEXT NOT NULL, stake INTEGER NOT NULL);"
    "CREATE INDEX bets_race ON bets(day, race);",
};

} // namespace

void Store::setRoot(const QString& rootDir)
{
    const QString path = rootDir + u8(StoreName);
    if (path == m_path)
        return;
    m_db.close();
    m_path = path;
}

bool Store::failed(const QString& reason)
{
    m_error = u"自分の記録を保存できませんでした。記録は変更前のままです。\n("_s + reason + u')';
    return false;
}

bool Store::opened(bool create)
{
    m_error.clear();
    m_db.clearError(); // each call is judged by its own statements
    // A store read so far was opened read-only: a change opens it again for writing.
    if (m_db.isOpen() && (m_writable || !create))
        return true;
    m_db.close();
    if (m_path.isEmpty()) {
        m_error = u"自分の記録の場所が決まっていません。"_s;
        return false;
    }
    if (!create && !QFileInfo::exists(m_path))
        return false; // nothing recorded yet
    if (!m_db.openStore(m_path, {StoreId, Migrations}, create ? sql::Access::Write : sql::Access::Read)) {
        m_error = u"自分の記録 ("_s + u8(StoreName) + u") を開けませんでした。"_s
            + (create ? u"変更は保存されていません。"_s : QString()) + u"\n("_s + m_db.error() + u')';
        m_db.close();
        return false;
    }
    m_writable = create;
    return true;
}

bool Store::readWhole(const sql::Statement& s)
{
    if (s.done() && m_db.ok())
        return true;
    if (m_db.damaged())
        m_error = u"%1 が壊れています。読めたところまでの記録も使いません。\n(PRAGMA integrity_check: %2)"_s.arg(
            u8(StoreName), m_db.integrity());
    else
        m_error = u"自分の記録 (%1) を読めませんでした。\n(%2)"_s.arg(u8(StoreName), m_db.error());
    return false;
}

bool Store::openForRead() { return opened(false); }
bool Store::openForWrite() { return opened(true); }

bool Store::finish(sql::Transaction& t)
{
    if (t.commit())
        return true;
    return failed(m_db.error());
}

} // namespace ts::own

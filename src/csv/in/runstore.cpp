/*
 * Keeps races, runners, payouts and people in one SQLite store, merging new rows into the stored
 * ones and reading them back by race or by day. A runner takes the longest path: RunnerRow
 * flattens its record into one UTF-8 buffer, keyRunner() swaps a name key for the id already
 * joined to it, and putRunner() binds the bytes to a merge statement. keyRunner() also notes the
 * keys that pass through, and joinHorses() later works from those notes to move runs from a name
 * key to an id. putRace(), putRunner(), putPayouts() and hasRace() use statements prepared by
 * open(); readers such as day() and payouts() prepare their own, so they also work after
 * openToRead().
 */
#include "csv/in/runstore.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ts::csvin {

namespace {

// The order matters: later entries alter or index tables that the first one creates. The partial
// index at the end serves the search for ids in joinHorses(), whose query repeats the same
// horse_key range because SQLite uses a partial index only when the query implies its condition.
const std::vector<const char*> Migrations = {
    R"(CREATE TABLE races(
        race_id TEXT PRIMARY KEY, day_key TEXT NOT NULL, date INTEGER, year INTEGER, course INTEGER,
        kai INTEGER, nithi INTEGER, race_no INTEGER, name TEXT, category TEXT, class_code INTEGER,
        grade TEXT, weight_rule INTEGER, track TEXT, distance INTEGER, weather INTEGER, going INTEGER,
        field_size INTEGER, edition INTEGER, past_only INTEGER NOT NULL) WITHOUT ROWID;
    CREATE INDEX races_day ON races(day_key);
    CREATE INDEX races_date ON races(date, past_only);
    CREATE INDEX races_year ON races(year);
    CREATE TABLE runs(
        race_id TEXT NOT NULL, uma INTEGER NOT NULL, frame INTEGER, place INTEGER, horse_key TEXT NOT NULL,
        horse_name TEXT, sex INTEGER, age INTEGER, birth_year INTEGER, birth_date INTEGER, weight INTEGER,
        jockey TEXT, jockey_kind INTEGER, trainer TEXT, trainer_kind INTEGER, time INTEGER,
        c1 INTEGER, c2 INTEGER, c3 INTEGER, c4 INTEGER, last3f INTEGER, odds INTEGER, popularity INTEGER,
        body_weight INTEGER, owner TEXT, coat INTEGER, sire TEXT, dam TEXT, dam_sire TEXT, dam_dam TEXT,
        other_horse TEXT, winner_time INTEGER, run_jockey TEXT, jockey_key TEXT, trainer_key TEXT, PRIMARY KEY(race_id, uma)) WITHOUT ROWID;
    CREATE INDEX runs_horse ON runs(horse_key);
    CREATE TABLE payouts(race_id TEXT NOT NULL, pool INTEGER NOT NULL, entry INTEGER NOT NULL,
        first INTEGER, second INTEGER, yen INTEGER, PRIMARY KEY(race_id, pool, entry)) WITHOUT ROWID;
    CREATE TABLE people(role INTEGER NOT NULL, key TEXT NOT NULL, name TEXT NOT NULL, code TEXT NOT NULL,
        kind INTEGER, PRIMARY KEY(role, key), UNIQUE(role, code));
    CREATE TABLE own_days(day_key TEXT PRIMARY KEY);
    CREATE TABLE pending(day_key TEXT PRIMARY KEY);)",
    // Horses known by name and birth year that joined a horse known by its id.
    "CREATE TABLE horse_ids(name_key TEXT PRIMARY KEY, id_key TEXT NOT NULL) WITHOUT ROWID;",
    // The third number of a 3連複 or 3連単 combination.
    "ALTER TABLE payouts ADD COLUMN third INTEGER;",
    // The horses known by an id, by name and birth year: whom a horse known by those may join.
    "CREATE INDEX runs_id_name ON runs(horse_name, birth_year) WHERE horse_key >= 'id:' AND horse_key < 'id;';",
};

// The page cache of the store's connection: 64 MiB.
const QByteArray CacheSize = "-65536";

// The race's columns after race_id and day_key.
const char* const RaceColumns[] = {"date", "year", "course", "kai", "nithi", "race_no", "name", "category",
                                   "class_code", "grade", "weight_rule", "track", "distance", "weather",
                                   "going", "field_size", "edition"};

// The runner's columns after race_id and uma, and the field of the record each holds.
struct RunColumn {
    const char* name;
    // Exactly one of number, text and corner is set in a row of the table. RunnerRow tests text,
    // then number, and takes what is left as a corner, so a row with none of them would index
    // corners with -1.
    int RunnerRecord::*number = nullptr;
    QString RunnerRecord::*text = nullptr;
    int corner = -1; // c1–c4, 0-based
};
// The order here is the order of the SQL columns, of RunnerRow's values and of putRunner()'s
// parameters. Entry k is value k + 2, because race_id and uma come first: horse_name, entry 3, is
// value 5 and SQL parameter 6.
const RunColumn RunColumns[] = {
    {"frame", &RunnerRecord::frame}, {"place", &RunnerRecord::place}, {"horse_key", nullptr, &RunnerRecord::horseKey},
    {"horse_name", nullptr, &RunnerRecord::horseName}, {"sex", &RunnerRecord::sex}, {"age", &RunnerRecord::age},
    {"birth_year", &RunnerRecord::birthYear}, {"birth_date", &RunnerRecord::birthDate}, {"weight", &RunnerRecord::weight},
    {"jockey", nullptr, &RunnerRecord::jockey}, {"jockey_kind", &RunnerRecord::jockeyKind},
    {"trainer", nullptr, &RunnerRecord::trainer}, {"trainer_kind", &RunnerRecord::trainerKind},
    {"time", &RunnerRecord::time}, {"c1", nullptr, nullptr, 0}, {"c2", nullptr, nullptr, 1}, {"c3", nullptr, nullptr, 2},
    {"c4", nullptr, nullptr, 3}, {"last3f", &RunnerRecord::last3f}, {"odds", &RunnerRecord::odds},
    {"popularity", &RunnerRecord::popularity}, {"body_weight", &RunnerRecord::bodyWeight},
    {"owner", nullptr, &RunnerRecord::owner}, {"coat", &RunnerRecord::coat}, {"sire", nullptr, &RunnerRecord::sire},
    {"dam", nullptr, &RunnerRecord::dam}, {"dam_sire", nullptr, &RunnerRecord::damSire},
    {"dam_dam", nullptr, &RunnerRecord::damDam}, {"other_horse", nullptr, &RunnerRecord::otherHorse},
    {"winner_time", &RunnerRecord::winnerTime}, {"run_jockey", nullptr, &RunnerRecord::runJockey},
    {"jockey_key", nullptr, &RunnerRecord::jockeyKey}, {"trainer_key", nullptr, &RunnerRecord::trainerKey}};
// Checks the count alone: 33 entries and the two key columns make 35 values. Moving horse_key
// within the table would pass here, yet HorseKeyValue has to move with it.
static_assert(std::size(RunColumns) + 2 == RunnerRow::Columns);
constexpr int HorseKeyValue = 4; // race_id, uma, frame, place, horse_key

std::vector<const char*> runColumnNames()
{
    std::vector<const char*> names;
    for (const RunColumn& c : RunColumns)
        names.push_back(c.name);
    return names;
}

// INSERT … ON CONFLICT DO UPDATE that keeps a stored value where the new row has none (NULL, or an
// empty text: the horse key of an odds row that names no horse), and updates only when a value
// changes, so that changes() tells whether the row changed.
QByteArray mergeSql(const char* table, const char* key, const char* const (&keyCols)[2], const std::vector<const char*>& cols,
                    const char* extraSet = nullptr, const char* extraDiffers = nullptr)
{
    // The two key columns are inserted but never updated. On a conflict over race_id, a race
    // therefore keeps the day_key it was first stored with.
    QByteArray names = QByteArray(keyCols[0]) + ", " + keyCols[1];
    QByteArray marks = "?, ?";
    QByteArray set, differs;
    for (const char* c : cols) {
        names += QByteArray(", ") + c;
        marks += ", ?";
        // An unqualified column name means the stored row, and excluded means the new one. With 35
        // stored and NULL arriving, the merged value is 35, and 35 IS NOT 35 is false, so this
        // column asks for no update. IS NOT also compares NULLs, where <> would give NULL and miss
        // a first value replacing one.
        const QByteArray merged = "COALESCE(NULLIF(excluded." + QByteArray(c) + ", ''), " + c + ")";
        set += QByteArray(set.isEmpty() ? "" : ", ") + c + " = " + merged;
        differs += QByteArray(differs.isEmpty() ? "" : " OR ") + merged + " IS NOT " + c;
    }
    // past_only goes last in the column list, so its parameter follows those of cols. The
    // condition is joined with OR, which needs at least one column in cols before it.
    if (extraSet) {
        set += QByteArray(", ") + extraSet;
        differs += QByteArray(" OR ") + extraDiffers;
    }
    return QByteArray("INSERT INTO ") + table + "(" + names + (extraSet ? ", past_only" : "") + ") VALUES(" + marks
         + (extraSet ? ", ?" : "") + ") ON CONFLICT(" + key + ") DO UPDATE SET " + set + " WHERE " + differs;
}

// A negative number means the value is not known and becomes NULL, which the merge reads as
// nothing new; 0 is a real value and is stored. intAt() turns the NULL back into -1.
void bindInt(sql::Statement& s, int i, int v)
{
    if (v < 0)
        s.bindNull(i);
    else
        s.bind(i, qint64(v));
}

// An empty text is stored as NULL, so a new row holds NULL and not '' where the input had nothing.
void bindText(sql::Statement& s, int i, const QString& v)
{
    if (v.isEmpty())
        s.bindNull(i);
    else
        s.bind(i, v);
}

int intAt(const sql::Statement& s, int c) { return s.isNull(c) ? -1 : int(s.integer(c)); }

} // namespace

bool RunStore::open(const QString& rootDir)
{
    // A failed open returns before any statement is made, so the prepared members stay as they
    // were and the methods using them must not be called.
    if (!m_db.openStore(rootDir + QLatin1String(RunStoreName), {RunStoreId, Migrations}, sql::Access::Write))
        return false;
    m_db.exec(QByteArray("PRAGMA cache_size=" + CacheSize + ";").constData());
    static const char* const raceKey[2] = {"race_id", "day_key"};
    static const char* const runKey[2] = {"race_id", "uma"};
    // MIN lets past_only go from 1 to 0 but not back: once a race has been written with 0, a later
    // row with 1 leaves it at 0.
    static const QByteArray race = mergeSql("races", "race_id", raceKey, {std::begin(RaceColumns), std::end(RaceColumns)},
                                            "past_only = MIN(past_only, excluded.past_only)",
                                            "MIN(past_only, excluded.past_only) IS NOT past_only");
    static const QByteArray run = mergeSql("runs", "race_id, uma", runKey, runColumnNames());
    m_putRace = std::make_unique<sql::Statement>(m_db, race.constData());
    m_putRunner = std::make_unique<sql::Statement>(m_db, run.constData());
    m_payouts = std::make_unique<sql::Statement>(
        m_db, "SELECT pool, entry, first, second, yen, third FROM payouts WHERE race_id = ? ORDER BY pool, entry");
    m_deletePayouts = std::make_unique<sql::Statement>(m_db, "DELETE FROM payouts WHERE race_id = ?");
    m_hasRace = std::make_unique<sql::Statement>(m_db, "SELECT 1 FROM races WHERE race_id = ?");
    // Joins made by earlier imports are loaded before any runner arrives, so that keyRunner()
    // gives a horse its id at once and its runs are not split again under the name key.
    sql::Statement joined(m_db, "SELECT name_key, id_key FROM horse_ids");
    while (joined.step())
        m_joined.emplace(joined.text(0).toUtf8(), joined.text(1).toUtf8());
    return m_db.ok();
}

// The parameters follow RaceColumns by position: race_id and day_key, the 17 columns, then
// past_only as the 20th. A column added to RaceColumns needs its bind at the same place here.
bool RunStore::putRace(const RaceRecord& r, bool* changed)
{
    sql::Statement& s = *m_putRace;
    s.reset();
    int i = 1;
    s.bind(i++, r.raceId);
    s.bind(i++, dayKey(r));
    // Unknown values are bound as NULL explicitly here, unlike in putRunner(), which leaves them
    // unbound.
    for (int v : {r.date, r.year, r.course, r.kai, r.nithi, r.raceNo})
        bindInt(s, i++, v);
    bindText(s, i++, r.name);
    bindText(s, i++, r.category);
    bindInt(s, i++, r.classCode);
    bindText(s, i++, r.grade);
    bindInt(s, i++, r.weightRule);
    bindText(s, i++, r.track);
    for (int v : {r.distance, r.weather, r.going, r.fieldSize, r.edition})
        bindInt(s, i++, v);
    s.bind(i++, qint64(r.pastOnly ? 1 : 0));
    const bool ok = s.run();
    *changed = ok && m_db.changes() > 0;
    return ok;
}

// A number goes into values as it is; a text is appended to texts and its value is the byte offset
// where it ends. With a race_id of 12 bytes, uma 5, frame 3, place 1 and a horse key of 13 bytes,
// values begin 12, 5, 3, 1, 25. An empty text repeats the previous end.
RunnerRow::RunnerRow(const RunnerRecord& r)
{
    std::size_t i = 0;
    const auto text = [&](const QString& v) {
        // The ends count UTF-8 bytes, not characters, since putRunner() slices the buffer by them.
        texts += v.toUtf8();
        values[i++] = qint32(texts.size());
    };
    text(r.raceId);
    values[i++] = r.uma;
    for (const RunColumn& c : RunColumns) {
        if (c.text)
            text(r.*c.text);
        else
            values[i++] = c.number ? r.*c.number : r.corners[std::size_t(c.corner)];
    }
}

// Has to run before the row goes to putRunner(), as it rewrites the row itself. It runs no SQL and
// uses only m_joined and m_written, neither of which putRunner() touches.
void RunStore::keyRunner(RunnerRow* row)
{
    RunnerRow::Values& ends = row->values;
    const qint32 start = ends[0], end = ends[HorseKeyValue]; // the text before it is race_id
    // A view into row->texts that copies nothing for the lookup. It must not be used once the
    // replace below has changed the buffer.
    const QByteArray key = QByteArray::fromRawData(row->texts.constData() + start, end - start);
    if (const auto joined = m_joined.find(key); joined != m_joined.end()) {
        const QByteArray id = joined->second;
        row->texts.replace(start, end - start, id);
        // Every text end from the horse key on shifts by the change in length, while numbers
        // between them stay. If a key of 10 bytes ending at 22 gives way to an id of 13, longer is
        // 3 and the key ends at 25; a shorter id gives a negative shift.
        const qint32 longer = qint32(id.size()) - (end - start);
        for (int i = HorseKeyValue; i < RunnerRow::Columns; ++i)
            if (i == HorseKeyValue || RunColumns[i - 2].text)
                ends[std::size_t(i)] += longer;
        m_written.insert(id);
    } else if (!m_written.contains(key)) {
        // Copies the bytes, because key only points into the row's buffer and the set outlives the
        // row.
        m_written.insert(QByteArray(key.constData(), key.size()));
    }
}

// Walks the values in column order, with start holding the end of the text before. The offsets
// count from the beginning of texts, so a caller with several runners in one buffer passes just
// this runner's slice, as RunnerWriter does.
bool RunStore::putRunner(QByteArrayView texts, const RunnerRow::Values& values, bool* changed)
{
    sql::Statement& s = *m_putRunner;
    // Bindings start as NULL: a value not there is left so. The keys and the horse's key are
    // bound as they are.
    qint32 start = 0;
    for (int i = 0; i < RunnerRow::Columns; ++i) {
        const qint32 v = values[std::size_t(i)];
        // race_id, uma and horse_key are NOT NULL in the table. An empty horse key is therefore
        // bound as '', which mergeSql() treats as no value when the runner is already stored.
        const bool always = i <= 1 || i == HorseKeyValue;
        // Numbers take no bytes from texts, so this branch leaves start alone. SQL parameters
        // count from 1, hence i + 1.
        if (i == 1 || (i >= 2 && !RunColumns[i - 2].text)) {
            if (v >= 0 || always)
                s.bind(i + 1, qint64(v));
            continue;
        }
        const QByteArrayView bytes = texts.sliced(start, v - start);
        start = v;
        if (!bytes.isEmpty())
            s.bindUtf8(i + 1, bytes);
        else if (always)
            s.bindUtf8(i + 1, ""); // empty, not NULL
    }
    const bool ok = s.run();
    *changed = ok && m_db.changes() > 0;
    // Reset right after the run, so that the statement is finished with the caller's bytes before
    // the buffer is reused, and the next runner does not inherit values that it leaves unbound.
    s.reset();
    return ok;
}

// Replaces a race's payouts as a whole instead of merging them: an empty list deletes what is
// stored. The comparison goes row by row against rows read in pool and entry order, so pays should
// come in that order, or an unchanged race is written again.
bool RunStore::putPayouts(const QString& raceId, const std::vector<PayRecord>& pays, bool* changed)
{
    std::vector<PayRecord> stored;
    sql::Statement& s = *m_payouts;
    s.reset();
    s.bind(1, raceId);
    while (s.step())
        stored.push_back({raceId, Pool(s.integer(0)), int(s.integer(1)), int(s.integer(2)), int(s.integer(3)), s.integer(4),
                          int(s.integer(5))});
    s.reset();
    const auto same = [](const PayRecord& a, const PayRecord& b) {
        return a.pool == b.pool && a.entry == b.entry && a.first == b.first && a.second == b.second && a.third == b.third
            && a.yen == b.yen;
    };
    *changed = !std::equal(stored.begin(), stored.end(), pays.begin(), pays.end(), same);
    if (!*changed)
        return true;
    // The old rows go first, since the new ones may reuse their pool and entry, which are part of
    // the primary key. No transaction is opened here, so undoing the delete after a failed insert
    // is left to the caller's.
    if (!stored.empty()) {
        sql::Statement& del = *m_deletePayouts;
        del.reset();
        del.bind(1, raceId);
        if (!del.run())
            return false;
    }
    // A race's combinations in one statement of as many rows (of up to 64), kept for the next race
    // of as many.
    constexpr std::size_t Most = 64;
    const QByteArray id = raceId.toUtf8();
    // 150 combinations go in as 64, 64 and 22, using two statements: the one for 64 rows twice and
    // the one for 22 once. The slot in m_insertPayouts is the number of rows, from 1 to 64.
    for (std::size_t from = 0; from < pays.size(); from += Most) {
        const std::size_t rows = std::min(Most, pays.size() - from);
        std::unique_ptr<sql::Statement>& insert = m_insertPayouts[rows];
        if (!insert) {
            QByteArray text = "INSERT INTO payouts(race_id, pool, entry, first, second, yen, third) VALUES(?, ?, ?, ?, ?, ?, ?)";
            for (std::size_t i = 1; i < rows; ++i)
                text += ", (?, ?, ?, ?, ?, ?, ?)";
            insert = std::make_unique<sql::Statement>(m_db, text.constData());
        }
        sql::Statement& ins = *insert;
        ins.reset();
        int i = 1;
        // Each row takes seven parameters, so the second starts at 8; the bind offsets follow the
        // column list in the INSERT, where third comes after yen.
        for (std::size_t k = from; k < from + rows; ++k, i += 7) {
            const PayRecord& p = pays[k];
            ins.bindUtf8(i, id).bind(i + 1, qint64(p.pool)).bind(i + 2, qint64(p.entry)).bind(i + 3, qint64(p.first));
            ins.bind(i + 4, qint64(p.second)).bind(i + 5, p.yen).bind(i + 6, qint64(p.third));
        }
        const bool ok = ins.run();
        ins.reset(); // before `id` goes
        if (!ok)
            return false;
    }
    return true;
}

// Returns false when the file does not exist, without trying to open it. The write statements are
// not prepared, and m_joined is not loaded.
bool RunStore::openToRead(const QString& rootDir)
{
    const QString path = rootDir + QLatin1String(RunStoreName);
    return QFileInfo(path).isFile() && m_db.openStore(path, {RunStoreId, Migrations}, sql::Access::Read);
}

std::vector<PayRecord> RunStore::payouts(const QString& raceId)
{
    std::vector<PayRecord> out;
    sql::Statement s(m_db, "SELECT pool, entry, first, second, yen, third FROM payouts WHERE race_id = ? ORDER BY pool, entry");
    s.bind(1, raceId);
    while (s.step())
        out.push_back({raceId, Pool(s.integer(0)), int(s.integer(1)), int(s.integer(2)), int(s.integer(3)), s.integer(4),
                       int(s.integer(5))});
    return out;
}

// Counts the pages of the database, free ones included: 25600 pages of 4096 bytes give 104857600.
// Returns 0 when the query yields no row.
qint64 RunStore::bytes()
{
    sql::Statement s(m_db, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
    return s.step() ? s.integer(0) : 0;
}

// The definitions live only in m_dropped until buildIndexes() runs them again. It must do so
// before a second call here, which starts by clearing them.
bool RunStore::dropIndexes()
{
    m_dropped.clear();
    // The names are collected first and the SELECT is closed by its scope, because SQLite refuses
    // to drop an index while a statement is still reading.
    QList<QByteArray> names;
    {
        // Those of a key or a UNIQUE have no definition of their own and stay.
        sql::Statement s(m_db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid");
        while (s.step()) {
            names << s.text(0).toUtf8();
            m_dropped << s.text(1).toUtf8();
        }
    }
    for (const QByteArray& name : names)
        if (!m_db.exec(QByteArray("DROP INDEX \"" + name + "\"").constData()))
            return false;
    return m_db.ok();
}

bool RunStore::setRollbackJournal(bool rollback)
{
    const bool wasOk = m_db.ok();
    sql::Statement s(m_db, rollback ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL");
    const bool changed = s.step() && s.text(0) == (rollback ? u"delete" : u"wal");
    // Clears only an error raised here; one that was already set before the call stays for the
    // caller to see.
    if (wasOk && !m_db.ok())
        m_db.clearError(); // refused, not failed: the store is as it was
    return changed;
}

bool RunStore::buildIndexes()
{
    // A large index is built faster sorted in small runs on a few threads of SQLite's own: the
    // sorter's runs are as large as the page cache, which is made small meanwhile (1.6 s to 1.1 s
    // for 1.7 million runners).
    if (!m_db.exec("PRAGMA threads=4; PRAGMA cache_size=-4096;"))
        return false;
    // The exchange empties m_dropped, so a repeated call finds no definition to run and does not
    // try to create an index twice.
    for (const QByteArray& definition : std::exchange(m_dropped, {}))
        if (!m_db.exec(definition.constData()))
            return false;
    return m_db.exec(QByteArray("PRAGMA threads=0; PRAGMA cache_size=" + CacheSize + ";").constData());
}

bool RunStore::hasRace(const QString& raceId)
{
    m_hasRace->reset();
    m_hasRace->bind(1, raceId);
    const bool found = m_hasRace->step();
    // Resetting after the step ends the read; a statement left on its row would keep a read open
    // on the connection. Races marked past_only count as found too.
    m_hasRace->reset();
    return found;
}

bool RunStore::isOwnDay(const QString& dayKey)
{
    sql::Statement s(m_db, "SELECT 1 FROM own_days WHERE day_key = ?");
    s.bind(1, dayKey);
    return s.step();
}

bool RunStore::markOwnDay(const QString& dayKey)
{
    // Marking a day that is already there changes nothing and still succeeds; addPending() works
    // the same way.
    sql::Statement s(m_db, "INSERT OR IGNORE INTO own_days(day_key) VALUES(?)");
    s.bind(1, dayKey);
    return s.run();
}

bool RunStore::addPending(const QString& dayKey)
{
    sql::Statement s(m_db, "INSERT OR IGNORE INTO pending(day_key) VALUES(?)");
    s.bind(1, dayKey);
    return s.run();
}

bool RunStore::removePending(const QString& dayKey)
{
    sql::Statement s(m_db, "DELETE FROM pending WHERE day_key = ?");
    s.bind(1, dayKey);
    return s.run();
}

QStringList RunStore::pending()
{
    QStringList out;
    bool people = false;
    // Days come oldest first by their earliest race. A day without any dated race has a NULL date,
    // which SQLite sorts before the others.
    sql::Statement s(m_db, "SELECT p.day_key, (SELECT MIN(date) FROM races r WHERE r.day_key = p.day_key) AS d "
                           "FROM pending p ORDER BY d, p.day_key");
    while (s.step()) {
        const QString key = s.text(0);
        // PeoplePending is a marker kept in the same table as the day keys. It is held back and
        // put at the end, so a caller going through the list reaches it after the days.
        if (key == QLatin1String(PeoplePending))
            people = true;
        else
            out << key;
    }
    if (people)
        out << QLatin1String(PeoplePending);
    return out;
}

QStringList RunStore::daysFrom(int from)
{
    QStringList out;
    // Races without a date fail the comparison and drop out, as do those marked past_only.
    sql::Statement s(m_db, "SELECT day_key FROM races WHERE date >= ? AND past_only = 0 GROUP BY day_key "
                           "ORDER BY MIN(date), day_key");
    s.bind(1, qint64(from));
    while (s.step())
        out << s.text(0);
    return out;
}

int RunStore::dateOfRace(const QString& raceId)
{
    // Made on first use, so it works after either way of opening. The result is -1 both for a race
    // that is not stored and for one stored without a date.
    if (!m_dateOfRace)
        m_dateOfRace = std::make_unique<sql::Statement>(m_db, "SELECT date FROM races WHERE race_id = ?");
    sql::Statement& s = *m_dateOfRace;
    s.reset();
    s.bind(1, raceId);
    const int date = s.step() ? intAt(s, 0) : -1;
    s.reset();
    return date;
}

std::optional<RaceRecord> RunStore::race(const QString& raceId)
{
    sql::Statement s(m_db, "SELECT date, year, course, kai, nithi, race_no FROM races WHERE race_id = ?");
    s.bind(1, raceId);
    if (!s.step())
        return std::nullopt;
    // Fills only the id and these six numbers; the other fields keep the defaults of RaceRecord.
    // Unlike day(), it also finds past_only races.
    RaceRecord x;
    x.raceId = raceId;
    x.date = intAt(s, 0), x.year = intAt(s, 1), x.course = intAt(s, 2), x.kai = intAt(s, 3), x.nithi = intAt(s, 4);
    x.raceNo = intAt(s, 5);
    return x;
}

bool RunStore::hasRunner(const QString& raceId, int uma)
{
    sql::Statement s(m_db, "SELECT 1 FROM runs WHERE race_id = ? AND uma = ?");
    s.bind(1, raceId).bind(2, qint64(uma));
    return s.step();
}

bool RunStore::dropRuns(const QString& raceId)
{
    // Deletes the runners only while their race has no row in races. For a race that is stored it
    // does nothing and still returns true.
    sql::Statement s(m_db, "DELETE FROM runs WHERE race_id = ? AND NOT EXISTS (SELECT 1 FROM races WHERE race_id = ?)");
    s.bind(1, raceId).bind(2, raceId);
    return s.run();
}

std::map<int, std::pair<int, int>> RunStore::meetingDays(int course, int year)
{
    std::map<int, std::pair<int, int>> out;
    // One entry for each date. kai and nithi are taken from one of that date's rows, which relies
    // on the races of one course and date agreeing on them.
    sql::Statement s(m_db, "SELECT date, kai, nithi FROM races WHERE course = ? AND year = ? AND past_only = 0 "
                           "AND date IS NOT NULL GROUP BY date");
    s.bind(1, qint64(course)).bind(2, qint64(year));
    while (s.step())
        out[intAt(s, 0)] = {intAt(s, 1), intAt(s, 2)};
    return out;
}

std::vector<StoredRace> RunStore::day(const QString& dayKey)
{
    std::vector<StoredRace> out;
    sql::Statement r(m_db, "SELECT race_id, date, year, course, kai, nithi, race_no, name, category, class_code, grade, "
                           "weight_rule, track, distance, weather, going, field_size, edition FROM races "
                           "WHERE day_key = ? AND past_only = 0 ORDER BY race_no");
    r.bind(1, dayKey);
    while (r.step()) {
        StoredRace sr;
        RaceRecord& x = sr.race;
        x.raceId = r.text(0);
        x.date = intAt(r, 1), x.year = intAt(r, 2), x.course = intAt(r, 3), x.kai = intAt(r, 4);
        x.nithi = intAt(r, 5), x.raceNo = intAt(r, 6);
        x.name = r.text(7), x.category = r.text(8), x.classCode = intAt(r, 9), x.grade = r.text(10);
        x.weightRule = intAt(r, 11), x.track = r.text(12), x.distance = intAt(r, 13), x.weather = intAt(r, 14);
        x.going = intAt(r, 15), x.fieldSize = intAt(r, 16), x.edition = intAt(r, 17);
        out.push_back(std::move(sr));
    }
    // The column numbers below follow this list. Columns left out of it, such as jockey_kind and
    // other_horse, keep the record's defaults. The statement is prepared once and reset for each
    // race.
    sql::Statement u(m_db, "SELECT uma, frame, place, horse_key, horse_name, sex, age, birth_year, birth_date, weight, "
                           "jockey, trainer, time, c1, c2, c3, c4, last3f, odds, popularity, body_weight, owner, "
                           "coat, sire, dam, dam_sire, dam_dam, jockey_key, trainer_key FROM runs WHERE race_id = ? ORDER BY uma");
    sql::Statement p(m_db, "SELECT pool, entry, first, second, yen, third FROM payouts WHERE race_id = ? ORDER BY pool, entry");
    for (StoredRace& sr : out) {
        u.reset();
        u.bind(1, sr.race.raceId);
        while (u.step()) {
            RunnerRecord x;
            x.raceId = sr.race.raceId;
            x.uma = intAt(u, 0), x.frame = intAt(u, 1), x.place = intAt(u, 2);
            x.horseKey = u.text(3), x.horseName = u.text(4);
            x.sex = intAt(u, 5), x.age = intAt(u, 6), x.birthYear = intAt(u, 7), x.birthDate = intAt(u, 8);
            x.weight = intAt(u, 9), x.jockey = u.text(10), x.trainer = u.text(11), x.time = intAt(u, 12);
            for (int c = 0; c < 4; ++c)
                x.corners[std::size_t(c)] = intAt(u, 13 + c);
            x.last3f = intAt(u, 17), x.odds = intAt(u, 18), x.popularity = intAt(u, 19), x.bodyWeight = intAt(u, 20);
            x.owner = u.text(21), x.coat = intAt(u, 22);
            x.sire = u.text(23), x.dam = u.text(24), x.damSire = u.text(25), x.damDam = u.text(26);
            x.jockeyKey = u.text(27), x.trainerKey = u.text(28);
            sr.runners.push_back(std::move(x));
        }
        p.reset();
        p.bind(1, sr.race.raceId);
        while (p.step())
            sr.payouts.push_back({sr.race.raceId, Pool(p.integer(0)), int(p.integer(1)), int(p.integer(2)),
                                  int(p.integer(3)), p.integer(4), int(p.integer(5))});
    }
    return out;
}

bool RunStore::joinHorses(int* earliest, QStringList* problems)
{
    // The keys are ranges of the index: names from "name:", ids from "id:".
    const auto any = [&](const char* from, const char* to) {
        // The character after ':' is ';', so the range from "id:" up to "id;" holds exactly the
        // keys that begin with "id:", and the index on horse_key can answer it without a scan.
        sql::Statement s(m_db, "SELECT 1 FROM runs WHERE horse_key >= ? AND horse_key < ? LIMIT 1");
        s.bind(1, QString::fromLatin1(from)).bind(2, QString::fromLatin1(to));
        return s.step();
    };
    // Takes the notes of keyRunner() and leaves the set empty, so a later call looks only at
    // horses written since. With keys of just one kind in the store there is nothing to join.
    const std::unordered_set<QByteArray> written = std::exchange(m_written, {});
    if (!any("name:", "name;") || !any("id:", "id;"))
        return m_db.ok();
    // Only a horse this import wrote can have met one of the other kind: a name key's name and year
    // against the ids of that name and year, an id's name and year against the name key they make.
    std::map<QString, QStringList> ids; // name key → the ids of its name and year
    {
        sql::Statement nameOf(m_db, "SELECT horse_name, birth_year FROM runs WHERE horse_key = ? LIMIT 1");
        sql::Statement hasKey(m_db, "SELECT 1 FROM runs WHERE horse_key = ? LIMIT 1");
        sql::Statement idsOf(m_db, "SELECT DISTINCT horse_key FROM runs WHERE horse_name = ? AND birth_year = ? "
                                   "AND horse_key >= 'id:' AND horse_key < 'id;' ORDER BY 1");
        for (const QByteArray& utf8 : written) {
            const QString key = QString::fromUtf8(utf8);
            nameOf.reset();
            nameOf.bind(1, key);
            if (!nameOf.step() || nameOf.isNull(0) || nameOf.isNull(1))
                continue; // without a birth year a name joins nobody
            const QString name = nameOf.text(0);
            const qint64 year = nameOf.integer(1);
            const bool byName = key.startsWith(u"name:");
            // Both kinds of key lead to one name key: an id whose runs say ABC and 2019 gives
            // "name:ABC|2019". If that horse was also written under its name, the entry in ids
            // stops it from being looked up twice.
            const QString nameKey = byName ? key : u"name:"_s + name + u'|' + QString::number(year);
            if (ids.count(nameKey))
                continue;
            // An id matters only if some run still carries the matching name key. All ids of that
            // name and year are then fetched, not just this one, so that an ambiguous name is
            // noticed.
            if (!byName) {
                hasKey.reset();
                hasKey.bind(1, nameKey);
                if (!hasKey.step())
                    continue;
            }
            idsOf.reset();
            idsOf.bind(1, name).bind(2, year);
            QStringList list;
            while (idsOf.step())
                list << idsOf.text(0);
            if (!list.isEmpty())
                ids[nameKey] = list;
        }
        if (!m_db.ok())
            return false;
    }
    for (const auto& [nameKey, list] : ids) {
        // With two or more ids the horse cannot be decided: it is reported and its runs keep the
        // name key. The prefixes are cut for display, 3 characters for "id:" and 5 for "name:".
        if (list.size() > 1) {
            QStringList shown;
            for (const QString& id : list)
                shown << id.mid(3);
            problems->append(u"馬 %1 (%2 年生) は horse_id %3 のどれか決まりません。別の馬として取り込みました"_s
                                 .arg(nameKey.mid(5).section(u'|', 0, 0), nameKey.section(u'|', 1), shown.join(u", ")));
            continue;
        }
        // Must come before the update, which leaves no run under the name key to find. earliest is
        // only ever lowered, so the caller sets its starting value.
        sql::Statement first(m_db, "SELECT MIN(ra.date) FROM runs r JOIN races ra ON ra.race_id = r.race_id WHERE r.horse_key = ?");
        first.bind(1, nameKey);
        if (first.step() && !first.isNull(0))
            *earliest = std::min(*earliest, int(first.integer(0)));
        sql::Statement move(m_db, "UPDATE runs SET horse_key = ? WHERE horse_key = ?");
        move.bind(1, list.front()).bind(2, nameKey);
        // Stores the pair for open() to load in later imports, while m_joined below serves the
        // rows still to come in this one. That map is changed only after both statements
        // succeeded.
        sql::Statement keep(m_db, "INSERT OR REPLACE INTO horse_ids(name_key, id_key) VALUES(?, ?)");
        keep.bind(1, nameKey).bind(2, list.front());
        if (!move.run() || !keep.run())
            return false;
        m_joined[nameKey.toUtf8()] = list.front().toUtf8();
    }
    return m_db.ok();
}

std::vector<RunStore::Person> RunStore::people(int role)
{
    std::vector<Person> out;
    sql::Statement s(m_db, "SELECT key, name, code, kind FROM people WHERE role = ? ORDER BY code");
    s.bind(1, qint64(role));
    while (s.step())
        out.push_back({s.text(0), s.text(1), s.text(2), intAt(s, 3)});
    return out;
}

bool RunStore::putPerson(int role, const Person& p)
{
    // Only a clash on role and key turns into an update, and it keeps the stored code. A new key
    // with a code already used in that role breaks the UNIQUE rule and makes the run fail. An
    // unknown kind arrives as NULL and leaves the stored one.
    sql::Statement s(m_db, "INSERT INTO people(role, key, name, code, kind) VALUES(?, ?, ?, ?, ?) "
                           "ON CONFLICT(role, key) DO UPDATE SET name = excluded.name, kind = COALESCE(excluded.kind, kind)");
    s.bind(1, qint64(role)).bind(2, p.key).bind(3, p.name).bind(4, p.code);
    bindInt(s, 5, p.kind);
    return s.run();
}

int RunStore::latestDate()
{
    sql::Statement s(m_db, "SELECT MAX(date) FROM races WHERE past_only = 0");
    // MAX over no rows still returns one row, holding NULL, which intAt() turns into -1.
    return s.step() ? intAt(s, 0) : -1;
}

} // namespace ts::csvin

#include "csv/in/csvimport.h"

#include "datastore/newroot.h"
#include "datastore/people.h"
#include "datastore/racecourse.h"
#include "datastore/settingsfile.h"
#include "csv/in/columns.h"
#include "csv/in/csvreader.h"
#include "csv/in/daybuilder.h"
#include "csv/in/records.h"
#include "csv/in/runstore.h"
#include "platform/datatree.h"
#include "platform/newfile.h"
#include "platform/text.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace ts::csvin {

namespace {

// At most this many problems are listed; the count says the rest.
constexpr int MaxListed = 200;

struct Sink {
    // A results row that parsed; false with problem->text set makes it a bad row.
    std::function<bool(const ParsedRow&, Problem*)> results;
    std::function<bool(const std::vector<PayRecord>&, Problem*)> payouts;
};

struct ReadCounts {
    int rows = 0, payoutRows = 0, bad = 0;
    QStringList problems;
    QString error;
    void problem(const Problem& p)
    {
        ++bad;
        if (problems.size() < MaxListed)
            problems << p.shown();
    }
};

// Reads the files, results files first (payouts name their races), and hands each row to the sink.
// Each input is read once, in one pass: its header row is read for recognition, and the reading goes
// on from there when its turn comes, so that pipes, FIFOs and standard input read as files do.
bool readFiles(const QStringList& paths, const Sink& sink, ReadCounts* counts, const std::function<bool(int)>& progress)
{
    struct Opened {
        std::unique_ptr<CsvReader> reader;
        Recognised rec;
    };
    std::vector<Opened> files;
    qint64 total = 0;
    for (const QString& path : paths) {
        auto reader = std::make_unique<CsvReader>();
        Row header;
        if (!reader->open(path)) {
            counts->error = reader->error();
            return false;
        }
        if (!reader->next(&header)) {
            counts->error = reader->error().isEmpty() ? u"%1: 見出しの行がありません"_s.arg(reader->name()) : reader->error();
            return false;
        }
        QString why;
        const auto rec = recognise(header.cells, &why);
        if (!rec) {
            counts->error = u"%1:%2: %3"_s.arg(reader->name()).arg(header.line).arg(why);
            return false;
        }
        total += reader->size();
        files.push_back({std::move(reader), *rec});
    }
    std::stable_sort(files.begin(), files.end(), [](const Opened& a, const Opened& b) {
        return (a.rec.kind == FileKind::Results) > (b.rec.kind == FileKind::Results);
    });

    qint64 done = 0;
    for (const Opened& f : files) {
        CsvReader& reader = *f.reader;
        const QString shown = reader.name();
        Row row;
        // Long payouts give a race's combinations on rows of their own: gathered per race.
        std::map<QString, std::pair<qint64, std::vector<PayRecord>>> longForm;
        qint64 n = 0;
        while (reader.next(&row)) {
            Problem p{shown, row.line, 0, {}};
            if (f.rec.kind == FileKind::Results) {
                const auto parsed = parseResultsRow(f.rec.results, row.cells, &p);
                if (!parsed || !sink.results(*parsed, &p))
                    counts->problem(p);
                else
                    ++counts->rows;
            } else {
                const auto pays = parsePayoutsRow(f.rec, row.cells, &p);
                if (!pays) {
                    counts->problem(p);
                } else if (f.rec.kind == FileKind::PayoutsWide) {
                    if (!pays->empty() && !sink.payouts(*pays, &p))
                        counts->problem(p);
                    else
                        ++counts->payoutRows;
                } else {
                    ++counts->payoutRows;
                    for (const PayRecord& pay : *pays) {
                        auto& [line, list] = longForm[pay.raceId];
                        if (list.empty())
                            line = row.line;
                        PayRecord numbered = pay;
                        numbered.entry = int(std::count_if(list.begin(), list.end(), [&](const PayRecord& x) { return x.pool == pay.pool; })) + 1;
                        list.push_back(numbered);
                    }
                }
            }
            if (++n % 4096 == 0 && progress && !progress(int(1000 * std::min<qint64>(done + reader.position(), total) / std::max<qint64>(1, total))))
                return false;
        }
        if (!reader.error().isEmpty()) {
            counts->error = reader.error();
            return false;
        }
        for (auto& [raceId, entry] : longForm) {
            std::sort(entry.second.begin(), entry.second.end(), [](const PayRecord& a, const PayRecord& b) {
                return std::pair(int(a.pool), a.entry) < std::pair(int(b.pool), b.entry);
            });
            Problem p{shown, entry.first, 0, {}};
            if (!sink.payouts(entry.second, &p))
                counts->problem(p);
        }
        done += std::max(reader.size(), reader.position());
    }
    return true;
}

// A key of a runner's place for the duplicate check: race id digits and horse number.
qint64 placeKey(const QString& raceId, int uma)
{
    bool digits = false;
    const qint64 id = raceId.toLongLong(&digits);
    // A run known only from a horse's record has a longer key: hashed, kept apart from the ids.
    return digits ? id * 100 + uma : -(qint64(qHash(raceId)) * 100 + uma) - 1;
}

// A code for a new name: four letters or digits derived from the name, so that the same names give
// the same codes whatever order they come in; the next free code when that one is taken.
QString newCode(int role, const QString& name, const QSet<QString>& used)
{
    static const char Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    quint32 h = 2166136261u;
    const QByteArray bytes = QByteArray::number(role) + name.toUtf8();
    for (char c : bytes) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    constexpr quint32 Space = 36 * 36 * 36 * 36;
    for (quint32 i = 0; i < Space; ++i) {
        quint32 v = (h + i) % Space;
        QString code(4, u'0');
        for (int k = 3; k >= 0; --k) {
            code[k] = QLatin1Char(Alphabet[v % 36]);
            v /= 36;
        }
        if (!used.contains(code))
            return code;
    }
    return {};
}

// Kishu.ini and Chou.ini name the files; without them the files go beside them under their usual names.
QString peoplePath(int role)
{
    const QString ini = root::dir() + u8(role == 1 ? KishuIniName : ChouIniName);
    if (const auto p = settings::readPath(ini); p && !p->isEmpty())
        return *p;
    return root::dir() + u8(role == 1 ? newroot::JockeyFileName : newroot::TrainerFileName);
}

// The people file there, empty when there is none; none with *error set when it cannot be read (a
// failed read is never taken for an empty file, which the import would then write over).
std::optional<QByteArray> readExisting(const QString& path, QString* error)
{
    QByteArray bytes;
    QString why;
    if (fs::exists(path) && !fs::readFile(path, 64LL * 1024 * 1024, &bytes, &why)) {
        *error = u"%1 を読めません (%2)"_s.arg(fs::shownName(path), why);
        return std::nullopt;
    }
    return bytes;
}

// The records of a people file whose codes the store does not give, as they are.
QByteArray keptRecords(const QByteArray& file, const people::Layout& l, const QSet<QString>& ours, QSet<QString>* codes)
{
    QByteArray kept;
    for (qsizetype at = 0; at + l.recordSize <= file.size(); at += l.recordSize) {
        const QString code = QString::fromLatin1(file.mid(at + l.code.pos - 1, l.code.bytes));
        if (codes)
            codes->insert(code);
        if (!ours.contains(code))
            kept += file.mid(at, l.recordSize);
    }
    return kept;
}

bool writeIfChanged(const QString& path, const QByteArray& bytes, bool* wrote, QString* error)
{
    *wrote = false;
    QByteArray old;
    if (fs::exists(path) && fs::readFile(path, 64LL * 1024 * 1024, &old) && old == bytes)
        return true;
    QString why;
    if (!fs::writeReplacing(path, bytes, &why)) {
        *error = u"%1 を書き込めません (%2)"_s.arg(path, why);
        return false;
    }
    *wrote = true;
    return true;
}

// What the written days add to the summary.
struct Written {
    int daysNew = 0, daysRebuilt = 0, cut = 0;
};

// Writes a built day's files, each only when it changed. The card goes last: the meeting's list
// shows a day once its other files are there. `folders` keeps two writers from making one folder.
bool writeDay(const DayFiles& day, std::mutex& folders, Written* w, QString* error)
{
    const QString folder = QFileInfo(day.cardPath).path() + u'/';
    {
        const std::lock_guard lock(folders);
        QString why;
        for (const QString& f : QStringList{QFileInfo(QFileInfo(day.cardPath).path()).path() + u'/', folder}) {
            if (!fs::createFolder(f, &why)) {
                *error = u"フォルダ %1 を作成できません (%2)"_s.arg(f, why);
                return false;
            }
        }
    }
    const bool existed = fs::exists(day.cardPath);
    bool any = false, wrote = false;
    if (!writeIfChanged(day.horsePath, day.horse, &wrote, error))
        return false;
    any = any || wrote;
    if (!day.results.isEmpty()) {
        if (!writeIfChanged(day.resultsPath, day.results, &wrote, error))
            return false;
        any = any || wrote;
    }
    if (!writeIfChanged(day.cardPath, day.card, &wrote, error))
        return false;
    any = any || wrote;
    if (!existed)
        ++w->daysNew;
    else if (any)
        ++w->daysRebuilt;
    w->cut += any ? day.cut : 0;
    return true;
}

// Writes the days on the store's pending list and the people files, taking each off the list once
// written. The days are built and written on worker threads, each with a connection of its own and a
// run of consecutive days (so that the horses' runs it loads serve the days that follow); this
// thread takes the written days off the list in batches, each once what was written is on disk.
bool writePending(RunStore& store, Summary* s, const Options& o)
{
    QStringList keys = store.pending();
    if (keys.isEmpty())
        return true;
    const bool people = keys.last() == QLatin1String(PeoplePending);
    if (people)
        keys.removeLast();
    const Codes codes = csvin::codes(store);

    std::mutex m, folders;
    std::condition_variable wake;
    QStringList written;
    qsizetype done = 0;
    int running = 0;
    QString error;
    std::atomic<bool> stop = false;
    Written total;
    const auto work = [&](qsizetype from, qsizetype to) {
        RunStore own;
        Written w;
        QString why;
        // A small page cache each: the workers read apart, and the system's file cache serves them all.
        if (!own.open(root::dir()) || !own.db().exec("PRAGMA cache_size=-8192;"))
            why = own.error();
        Histories histories(own);
        for (qsizetype i = from; i < to && why.isEmpty() && !stop; ++i) {
            const auto day = buildDay(own, keys[i], histories, codes);
            if (!own.db().ok())
                why = own.error();
            else if (day && !writeDay(*day, folders, &w, &why))
                break;
            if (why.isEmpty()) {
                const std::lock_guard lock(m);
                written << keys[i];
                ++done;
                wake.notify_one();
            }
        }
        const std::lock_guard lock(m);
        total.daysNew += w.daysNew, total.daysRebuilt += w.daysRebuilt, total.cut += w.cut;
        if (!why.isEmpty() && error.isEmpty()) {
            error = why;
            stop = true;
        }
        --running;
        wake.notify_one();
    };
    // Off the list only once what was written is on disk.
    QString syncError;
    const auto flush = [&](const QStringList& batch) {
        if (batch.isEmpty())
            return true;
        QString why;
        if (!fs::syncFileSystem(root::dir(), &why)) {
            syncError = u"%1 を書き込めません (%2)"_s.arg(root::dir(), why);
            return false;
        }
        sql::Transaction t(store.db());
        for (const QString& k : batch)
            store.removePending(k);
        return t.commit();
    };
    const int threads = int(std::max<qsizetype>(1, std::min<qsizetype>({QThread::idealThreadCount(), 4, (keys.size() + 63) / 64})));
    std::vector<std::thread> workers;
    running = threads;
    for (int k = 0; k < threads; ++k)
        workers.emplace_back(work, keys.size() * k / threads, keys.size() * (k + 1) / threads);
    bool flushed = true;
    std::unique_lock lock(m);
    while (running > 0 || !written.isEmpty()) {
        wake.wait_for(lock, std::chrono::milliseconds(200), [&] { return running == 0 || written.size() >= 256; });
        if (o.progress)
            o.progress(u"書き込み"_s, int(1000 * done / (keys.size() + 1)));
        if (written.size() < 256 && running > 0)
            continue;
        const QStringList batch = std::exchange(written, {});
        if (!flushed)
            continue;
        lock.unlock();
        flushed = flush(batch);
        lock.lock();
        stop = stop || !flushed;
    }
    lock.unlock();
    for (std::thread& t : workers)
        t.join();
    s->daysNew += total.daysNew;
    s->daysRebuilt += total.daysRebuilt;
    s->valuesCut += total.cut;
    if (!error.isEmpty()) {
        s->error = error;
        return false;
    }
    if (!flushed) {
        s->error = syncError.isEmpty() ? store.error() : syncError;
        return false;
    }
    if (!people)
        return true;
    for (int role : {1, 2}) {
        const QString path = peoplePath(role);
        const people::Layout& l = role == 1 ? people::Jockey : people::Trainer;
        QSet<QString> ours;
        for (const auto& p : store.people(role))
            ours.insert(p.code);
        const std::optional<QByteArray> there = readExisting(path, &s->error);
        if (!there)
            return false;
        const QByteArray bytes = buildPeople(store, role, keptRecords(*there, l, ours, nullptr), &s->valuesCut);
        bool wrote = false;
        if (!writeIfChanged(path, bytes, &wrote, &s->error))
            return false;
        // Made only where the user has none; a killed import's temporary file is cleared first.
        const QString ini = root::dir() + u8(role == 1 ? KishuIniName : ChouIniName);
        fs::removeTemporaries(ini);
        const fs::Move m = fs::createNew(ini, settings::encoded(u8(role == 1 ? newroot::JockeyFileName : newroot::TrainerFileName),
                                                                role == 1 ? settings::KishuPadding : settings::ChouPadding));
        if (m.result == fs::MoveResult::Failed) {
            s->error = u"%1 を書き込めません (%2)"_s.arg(ini, m.error);
            return false;
        }
    }
    if (!flush({u8(PeoplePending)})) {
        s->error = store.error();
        return false;
    }
    return true;
}

} // namespace

Preview preview(const QStringList& paths, const std::function<bool(int)>& progress)
{
    Preview p;
    QSet<QString> days, races;
    std::unordered_set<qint64> placesSeen;
    Sink sink;
    sink.results = [&](const ParsedRow& row, Problem* problem) {
        if (!placesSeen.insert(placeKey(row.race.raceId, row.runner.uma)).second) {
            problem->text = u"レース %1 の馬番 %2 の行が二つあります"_s.arg(row.race.raceId).arg(row.runner.uma);
            return false;
        }
        if (!row.race.pastOnly) { // a run known only from a horse file files no day and no race
            days.insert(dayKey(row.race));
            races.insert(row.race.raceId);
        }
        return true;
    };
    sink.payouts = [&](const std::vector<PayRecord>&, Problem*) { return true; };
    ReadCounts c;
    readFiles(paths, sink, &c, progress);
    p.days = int(days.size());
    p.races = int(races.size());
    p.rows = c.rows;
    p.payoutRows = c.payoutRows;
    p.badRows = c.bad;
    p.problems = c.problems;
    p.error = c.error;
    return p;
}

Summary importFiles(const QStringList& paths, const Options& o)
{
    Summary s;
    RunStore store;
    if (!store.open(root::dir())) {
        s.error = u"取り込みの記録 %1 を開けません (%2)"_s.arg(root::dir() + u8(RunStoreName), store.error());
        return s;
    }
    // What an interrupted import left to write comes first.
    if (!writePending(store, &s, o))
        return s;

    sql::Transaction t(store.db());
    // Codes in use: the store's and those of the people files there.
    std::array<QSet<QString>, 3> used;
    std::array<QHash<QString, std::pair<QString, int>>, 3> known; // name → code, kind
    for (int role : {1, 2}) {
        QSet<QString> ours;
        for (const auto& p : store.people(role)) {
            ours.insert(p.code);
            known[std::size_t(role)].insert(p.key, {p.code, p.kind});
        }
        used[std::size_t(role)] = ours;
        const std::optional<QByteArray> there = readExisting(peoplePath(role), &s.error);
        if (!there)
            return s;
        keptRecords(*there, role == 1 ? people::Jockey : people::Trainer, ours, &used[std::size_t(role)]);
    }
    bool peopleChanged = false;
    const auto person = [&](int role, const QString& key, const QString& name, int kind, const QString& given) {
        if (key.isEmpty())
            return true;
        auto& map = known[std::size_t(role)];
        const auto it = map.constFind(key);
        if (it != map.constEnd() && (kind < 0 || it->second == kind))
            return true;
        // A code the file gives is taken for a new name while no one has it.
        const QString code = it != map.constEnd()                                ? it->first
                           : !given.isEmpty() && !used[std::size_t(role)].contains(given) ? given
                                                                                : newCode(role, name, used[std::size_t(role)]);
        used[std::size_t(role)].insert(code);
        map.insert(key, {code, kind >= 0 ? kind : (it != map.constEnd() ? it->second : -1)});
        peopleChanged = true;
        return store.putPerson(role, {key, name, code, kind});
    };

    QSet<QString> races;
    std::unordered_set<qint64> placesSeen;
    int minDate = std::numeric_limits<int>::max();
    RaceRecord lastRace;
    bool failed = false;
    Sink sink;
    sink.results = [&](const ParsedRow& row, Problem* problem) {
        if (!placesSeen.insert(placeKey(row.race.raceId, row.runner.uma)).second) {
            problem->text = u"レース %1 の馬番 %2 の行が二つあります"_s.arg(row.race.raceId).arg(row.runner.uma);
            return false;
        }
        if (!row.race.pastOnly)
            races.insert(row.race.raceId);
        bool changed = false;
        // The rows of a race repeat its fields: merged once while they do not change.
        const RaceRecord& r = row.race;
        const bool same = r.raceId == lastRace.raceId && r.date == lastRace.date && r.name == lastRace.name
                       && r.category == lastRace.category && r.classCode == lastRace.classCode && r.grade == lastRace.grade
                       && r.weightRule == lastRace.weightRule && r.track == lastRace.track && r.distance == lastRace.distance
                       && r.weather == lastRace.weather && r.going == lastRace.going && r.fieldSize == lastRace.fieldSize
                       && r.pastOnly == lastRace.pastOnly;
        if (!same) {
            failed = failed || !store.putRace(r, &changed);
            lastRace = r;
        }
        bool runnerChanged = false;
        failed = failed || !store.putRunner(row.runner, &runnerChanged);
        if (changed || runnerChanged)
            minDate = std::min(minDate, r.date);
        if (!r.pastOnly) {
            const RunnerRecord& x = row.runner;
            failed = failed || !person(1, x.jockeyKey, x.jockey, x.jockeyKind, x.jockeyCode);
            failed = failed || !person(2, x.trainerKey, x.trainer, x.trainerKind, x.trainerCode);
        }
        return true;
    };
    sink.payouts = [&](const std::vector<PayRecord>& pays, Problem* problem) {
        const QString raceId = pays.front().raceId;
        if (!store.hasRace(raceId)) {
            problem->text = u"レース %1 の成績の行がありません (払戻だけでは取り込めません)"_s.arg(raceId);
            return false;
        }
        bool changed = false;
        failed = failed || !store.putPayouts(raceId, pays, &changed);
        if (changed)
            minDate = std::min(minDate, store.dateOfRace(raceId));
        return true;
    };
    ReadCounts c;
    const bool read = readFiles(paths, sink, &c, [&](int permille) {
        return !o.progress || o.progress(u"読み込み"_s, permille);
    });
    s.rows = c.rows + c.payoutRows;
    s.races = int(races.size());
    s.problems = c.problems;
    if (c.bad > c.problems.size())
        s.problems << u"… ほかに %1 行"_s.arg(c.bad - c.problems.size());
    if (!read) {
        if (c.error.isEmpty())
            s.cancelled = true;
        else
            s.error = c.error;
        return s;
    }
    if (failed || !store.db().ok()) {
        s.error = u"取り込みの記録に書き込めません (%1)"_s.arg(store.error());
        return s;
    }
    if (c.bad > 0 && !o.skipBadRows) {
        s.error = u"読めない行が %1 行あります。何も取り込んでいません (--skip-bad-rows でその行を除いて取り込めます)"_s.arg(c.bad);
        return s;
    }
    s.rowsSkipped = c.bad;

    // Every day from the earliest date that changed: their past runs and statistics may have.
    if (minDate != std::numeric_limits<int>::max()) {
        for (const QString& key : store.daysFrom(minDate)) {
            if (!store.isOwnDay(key)) {
                const DayFiles files = dayNames(key);
                if (fs::exists(files.cardPath) || fs::exists(files.horsePath) || fs::exists(files.resultsPath)) {
                    s.problems << u"%1 はアーカイブから解凍した日です。CSV の内容では変えず、そのままにしました"_s.arg(files.name);
                    continue;
                }
                store.markOwnDay(key);
            }
            store.addPending(key);
        }
    }
    if (peopleChanged || minDate != std::numeric_limits<int>::max())
        store.addPending(u8(PeoplePending));
    if (o.progress && !o.progress(u"読み込み"_s, 1000)) {
        s.cancelled = true;
        return s;
    }
    if (!store.db().ok() || !t.commit()) {
        s.error = u"取り込みの記録に書き込めません (%1)"_s.arg(store.error());
        return s;
    }
    if (!writePending(store, &s, o))
        s.error += u" (取り込んだ行は記録にあります。次の取り込みで残りの日を書き込みます)"_s;
    return s;
}

} // namespace ts::csvin

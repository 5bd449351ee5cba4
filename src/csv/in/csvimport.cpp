#include "csv/in/csvimport.h"

#include "datastore/newroot.h"
#include "datastore/people.h"
#include "datastore/racecourse.h"
#include "datastore/settingsfile.h"
#include "csv/in/columns.h"
#include "csv/in/columnmap.h"
#include "csv/in/csvreader.h"
#include "csv/in/meetings.h"
#include "csv/in/daybuilder.h"
#include "csv/in/records.h"
#include "csv/in/rowpipe.h"
#include "csv/in/runnerwriter.h"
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
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <mutex>
#include <thread>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace ts::csvin {

namespace {

// At most this many problems are listed; the count says the rest.
constexpr int MaxListed = 200;

// Where the rows go once joined: runners as they are read (or, from odds files, once merged),
// races once every file is read, payouts last. `stored` gives what the store knows of a race.
struct Sink {
    std::function<bool(const RunnerRecord&, RunnerRow&)> runner;
    std::function<bool(const RaceRecord&)> race;
    // `date` is the race's when this import gives the race, else -1.
    std::function<bool(const QString& raceId, int date, const std::vector<PayRecord>&)> payouts;
    std::function<std::optional<RaceRecord>(const QString& raceId)> stored;
    std::function<bool(const QString& raceId, int uma)> storedRunner;
    std::function<std::map<int, MeetingDay>(int course, int year)> meetingDays;
    std::function<bool(const QString& raceId)> drop;
};

struct ReadCounts {
    int rows = 0, payoutRows = 0, bad = 0, foreignRows = 0;
    QSet<QString> foreignCodes;
    QStringList problems, notes;
    std::vector<DerivedDay> derived;
    QString error;
    void problem(const Problem& p)
    {
        ++bad;
        if (problems.size() < MaxListed)
            problems << p.shown();
    }
};

// An input, opened once: its reader (after the header row), what its header says, its map.
struct Opened {
    std::unique_ptr<CsvReader> reader;
    Recognised rec;
    std::shared_ptr<const ColumnMap> map;
    qsizetype headerSize = 0; // the file's own columns; the map's constants follow
};

// Kinds in the order they are read: races first, odds before the results they merge into (they
// wait in memory for their runner), payouts last (they name races of the others).
int readingOrder(FileKind k)
{
    switch (k) {
    case FileKind::Races: return 0;
    case FileKind::Odds: return 1;
    case FileKind::Results: return 2;
    case FileKind::PayoutsWide:
    case FileKind::PayoutsLong: return 3;
    }
    return 4;
}

// Opens every input once and recognises its header row; the map of each is checked against the
// headers of the files it applies to.
bool openInputs(const QStringList& paths, const std::vector<std::shared_ptr<const ColumnMap>>& maps,
                std::vector<Opened>* files, ReadCounts* counts)
{
    std::map<const ColumnMap*, QList<QStringList>> headers;
    QString firstProblem;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        Opened f;
        f.reader = std::make_unique<CsvReader>();
        f.map = i < qsizetype(maps.size()) ? maps[std::size_t(i)] : nullptr;
        Row header;
        if (!f.reader->open(paths[i])) {
            counts->error = f.reader->error();
            return false;
        }
        if (!f.reader->next(&header)) {
            counts->error = f.reader->error().isEmpty() ? u"%1: 見出しの行がありません"_s.arg(f.reader->name()) : f.reader->error();
            return false;
        }
        if (f.map)
            headers[f.map.get()] << header.cells;
        QString why;
        const auto rec = recognise(header.cells, &why, f.map.get());
        if (!rec) {
            if (firstProblem.isEmpty())
                firstProblem = u"%1:%2: %3"_s.arg(f.reader->name()).arg(header.line).arg(why);
            continue;
        }
        f.rec = *rec;
        f.headerSize = header.cells.size();
        for (const QString& n : rec->notes)
            counts->notes << f.reader->name() + u": " + n;
        files->push_back(std::move(f));
    }
    // A map that names a header of no file says so before a file's own problem.
    for (const auto& [map, h] : headers) {
        QString why;
        if (!map->check(h, &why)) {
            counts->error = why;
            return false;
        }
    }
    counts->error = firstProblem;
    return counts->error.isEmpty();
}

// What the import knows of a race while reading: the merged record and the row it first came from.
struct RaceEntry {
    RaceRecord race;
    int file;
    qint64 line;
    int rows = 0; // rows of it read
};

// Reads the files and joins their rows: a race's rows (from any file) merge by race id, a runner's
// (its results row and odds rows) by race id and horse number; a value given twice with different
// contents is a bad row naming both places. The sink gets the joined records.
bool readFiles(const QStringList& paths, const std::vector<std::shared_ptr<const ColumnMap>>& maps, const Sink& sink,
               ReadCounts* counts, const std::function<bool(int)>& progress)
{
    std::vector<Opened> files;
    if (!openInputs(paths, maps, &files, counts))
        return false;
    std::vector<int> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return readingOrder(files[std::size_t(a)].rec.kind) < readingOrder(files[std::size_t(b)].rec.kind);
    });
    qint64 total = 0;
    for (const Opened& f : files)
        total += f.reader->size();

    QHash<QString, int> raceIndex;
    std::vector<RaceEntry> races;
    // Runners of the results files by race and number (keyed by the values, never a hash).
    std::unordered_set<qint64> seen;
    struct Held {
        RunnerRecord runner;
        int file;
        qint64 line;
    };
    std::unordered_map<qint64, Held> odds; // odds rows waiting for their runner
    const auto where = [&](int file, qint64 line, Col c) {
        const Opened& f = files[std::size_t(file)];
        const int col = f.rec.results[c];
        return col >= 0 ? u"%1:%2:%3"_s.arg(f.reader->name()).arg(line).arg(col + 1) : u"%1:%2"_s.arg(f.reader->name()).arg(line);
    };
    // "…: 距離 が "1800" ですが、race.csv:3:5 では "1600" です"
    const auto conflict = [&](Problem* p, const char* field, const QString& mine, const QString& other, const QString& there) {
        p->text = u"%1 が \"%2\" ですが、%3 では \"%4\" です"_s.arg(u8(field), mine, there, other);
    };
    std::map<QString, std::pair<Problem, std::vector<PayRecord>>> payouts;

    qint64 done = 0;
    for (const int fi : order) {
        const Opened& f = files[std::size_t(fi)];
        CsvReader& reader = *f.reader;
        const QString shown = reader.name();
        const bool payoutsFile = f.rec.kind == FileKind::PayoutsWide || f.rec.kind == FileKind::PayoutsLong;
        RowPipe pipe(reader, f.rec, shown);
        qint64 n = 0;
        while (ParsedLine* line = pipe.next()) {
            Problem& p = line->problem;
            // A constant of the map is named by the map's line.
            const auto named = [&] {
                if (p.column > f.headerSize && f.map) {
                    qsizetype k = p.column - 1 - f.headerSize;
                    for (const auto& e : f.map->entries())
                        if (e.constant() && k-- == 0)
                            p.text += u" (%1 の値)"_s.arg(f.map->where(e));
                    p.column = 0;
                }
                return p;
            };
            if (payoutsFile) {
                const auto& pays = line->pays;
                if (!pays) {
                    counts->problem(named());
                } else {
                    ++counts->payoutRows;
                    for (const PayRecord& pay : *pays) {
                        auto& [origin, list] = payouts[pay.raceId];
                        if (list.empty()) {
                            origin = p;
                            origin.column = f.rec.payouts.raceId + 1; // a race no results row gives: its id's cell
                        }
                        PayRecord numbered = pay;
                        if (f.rec.kind == FileKind::PayoutsLong)
                            numbered.entry = int(std::count_if(list.begin(), list.end(), [&](const PayRecord& x) { return x.pool == pay.pool; })) + 1;
                        list.push_back(numbered);
                    }
                }
            } else if (const auto& parsed = line->row; !parsed) {
                counts->problem(named());
            } else if (parsed->race.foreign) {
                ++counts->foreignRows;
                counts->foreignCodes.insert(parsed->race.raceId);
            } else {
                // The race: merged with what other rows and files said of it.
                const RaceRecord& race = parsed->race;
                const auto it = raceIndex.constFind(race.raceId);
                int index = 0;
                bool ok = true;
                if (it == raceIndex.constEnd()) {
                    index = int(races.size());
                    raceIndex.insert(race.raceId, index);
                    races.push_back({race, fi, p.line});
                    ++races.back().rows;
                } else {
                    index = *it;
                    RaceEntry& e = races[std::size_t(index)];
                    const MergeField<RaceRecord>* field = nullptr;
                    RaceRecord merged = e.race;
                    if (!merge(merged, race, RaceFields, &field)) {
                        p.column = f.rec.results[field->col] + 1;
                        conflict(&p, field->name, valueText(race, *field), valueText(e.race, *field), where(e.file, e.line, field->col));
                        ok = false;
                    } else {
                        e.race = merged;
                        ++e.rows;
                    }
                }
                if (ok && f.rec.results[Col::Number] >= 0) {
                    const RunnerRecord& run = parsed->runner;
                    const qint64 key = qint64(index) * 32 + run.uma;
                    const MergeField<RunnerRecord>* field = nullptr;
                    if (f.rec.kind == FileKind::Odds) {
                        const auto [h, fresh] = odds.try_emplace(key, Held{run, fi, p.line});
                        if (!fresh && !merge(h->second.runner, run, RunnerFields, &field)) {
                            p.column = f.rec.results[field->col] + 1;
                            conflict(&p, field->name, valueText(run, *field), valueText(h->second.runner, *field),
                                     where(h->second.file, h->second.line, field->col));
                            ok = false;
                        }
                    } else if (!seen.insert(key).second) {
                        p.column = f.rec.results[Col::Number] + 1;
                        p.text = u"レース %1 の馬番 %2 の行が二つあります"_s.arg(run.raceId).arg(run.uma);
                        ok = false;
                    } else if (const auto h = odds.find(key); h != odds.end()) {
                        RunnerRecord joined = run;
                        if (!merge(joined, h->second.runner, RunnerFields, &field)) {
                            p.column = f.rec.results[field->col] + 1;
                            conflict(&p, field->name, valueText(run, *field), valueText(h->second.runner, *field),
                                     where(h->second.file, h->second.line, field->col));
                            ok = false;
                        }
                        odds.erase(h);
                        if (RunnerRow row(joined); ok && !sink.runner(joined, row))
                            return false;
                    } else if (!sink.runner(run, line->stored)) {
                        return false;
                    }
                }
                if (ok)
                    ++counts->rows;
                else
                    counts->problem(named());
            }
            if (++n % 4096 == 0 && progress && !progress(int(900 * std::min<qint64>(done + pipe.position(), total) / std::max<qint64>(1, total))))
                return false;
        }
        if (!reader.error().isEmpty()) {
            counts->error = reader.error();
            return false;
        }
        done += std::max(reader.size(), reader.position());
    }

    // Odds of runners no results row of this import gives: of runners the store holds, or bad.
    for (const auto& [key, h] : odds) {
        if (sink.storedRunner(h.runner.raceId, h.runner.uma)) {
            if (RunnerRow row(h.runner); !sink.runner(h.runner, row))
                return false;
            continue;
        }
        Problem p{files[std::size_t(h.file)].reader->name(), h.line, 0, {}};
        p.text = u"レース %1 の馬番 %2 の成績の行がありません (オッズだけでは取り込めません)"_s.arg(h.runner.raceId).arg(h.runner.uma);
        counts->problem(p);
    }

    // The races: completed from the store, checked, numbered, filed.
    std::map<std::pair<int, int>, std::vector<int>> toNumber; // (course, year) → races without numbers
    std::vector<bool> refused(races.size(), false);
    const auto refuse = [&](std::size_t i, Col col, const QString& why) {
        const RaceEntry& e = races[i];
        const Opened& f = files[std::size_t(e.file)];
        // Every row of the race is left out; the race is named once, at its first row.
        counts->problem({f.reader->name(), e.line, (f.rec.results[col] >= 0 ? f.rec.results[col] : f.rec.results[Col::RaceId]) + 1, why});
        counts->bad += e.rows - 1;
        counts->rows -= e.rows;
        refused[i] = true;
        return sink.drop(e.race.raceId);
    };
    for (std::size_t i = 0; i < races.size(); ++i) {
        RaceRecord& r = races[i].race;
        if (r.date < 0 || r.course < 0 || r.kai < 0 || r.nithi < 0) {
            if (const auto old = sink.stored(r.raceId)) {
                const MergeField<RaceRecord>* ignored = nullptr;
                RaceRecord merged = r;
                if (merge(merged, *old, RaceFields, &ignored))
                    r = merged;
            }
        }
        QString why;
        Col col = Col::RaceId;
        if (!finishRace(r, &why, &col)) {
            if (!refuse(i, col, why))
                return false;
            continue;
        }
        if (!r.pastOnly && (r.kai < 0 || r.nithi < 0))
            toNumber[{r.course, r.year}].push_back(int(i));
    }
    for (const auto& [courseYear, list] : toNumber) {
        std::map<int, MeetingDay> known = sink.meetingDays(courseYear.first, courseYear.second);
        for (const RaceEntry& e : races)
            if (e.race.course == courseYear.first && e.race.year == courseYear.second && e.race.kai > 0 && e.race.nithi > 0 && !e.race.pastOnly)
                known.try_emplace(e.race.date, MeetingDay{e.race.kai, e.race.nithi});
        std::vector<int> dates;
        for (const int i : list)
            if (!known.contains(races[std::size_t(i)].race.date))
                dates.push_back(races[std::size_t(i)].race.date);
        const std::map<int, MeetingDay> numbers = deriveMeetings(known, dates);
        std::set<int> listed;
        for (const int i : list) {
            RaceRecord& r = races[std::size_t(i)].race;
            const auto k = known.find(r.date);
            const auto d = numbers.find(r.date);
            if (k == known.end() && d == numbers.end()) {
                if (!refuse(std::size_t(i), Col::Date, u"%1 の開催回数・開催日数を決められません (後の日が先に取り込まれています)。開催回数 と 開催日数 の列を与えてください"_s.arg(r.date)))
                    return false;
                continue;
            }
            const MeetingDay m = k != known.end() ? k->second : d->second;
            r.kai = m.first;
            r.nithi = m.second;
            if (listed.insert(r.date).second)
                counts->derived.push_back({r.date, r.course, m.first, m.second});
        }
    }
    for (std::size_t i = 0; i < races.size(); ++i)
        if (!refused[i] && !sink.race(races[i].race))
            return false;
    for (auto& [raceId, entry] : payouts) {
        std::sort(entry.second.begin(), entry.second.end(), [](const PayRecord& a, const PayRecord& b) {
            return std::pair(int(a.pool), a.entry) < std::pair(int(b.pool), b.entry);
        });
        const auto it = raceIndex.constFind(raceId);
        if (it == raceIndex.constEnd() ? !sink.stored(raceId) : refused[std::size_t(*it)]) {
            Problem p = entry.first;
            p.text = u"レース %1 の成績の行がありません (払戻だけでは取り込めません)"_s.arg(raceId);
            counts->problem(p);
            continue;
        }
        if (!sink.payouts(raceId, it == raceIndex.constEnd() ? -1 : races[std::size_t(*it)].race.date, entry.second))
            return false;
    }
    std::sort(counts->derived.begin(), counts->derived.end(), [](const DerivedDay& a, const DerivedDay& b) {
        return std::pair(a.date, a.course) < std::pair(b.date, b.course);
    });
    return true;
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
// written. One thread walks the store's runs in date order and hands each day, with its runners'
// careers, to writer threads that build and write it, each with a connection of its own; this
// thread takes the written days off the list in batches, each once what was written is on disk.
bool writePending(RunStore& store, Summary* s, const Options& o)
{
    QStringList keys = store.pending();
    if (!store.db().ok()) { // an unread list is no empty one
        s->error = store.error();
        return false;
    }
    if (keys.isEmpty())
        return true;
    const bool people = keys.last() == QLatin1String(PeoplePending);
    if (people)
        keys.removeLast();
    const Codes codes = csvin::codes(store);
    if (!store.db().ok()) { // codes not read whole would file days without them
        s->error = store.error();
        return false;
    }
    const int writers = int(std::max<qsizetype>(1, std::min<qsizetype>({QThread::idealThreadCount(), 8, (keys.size() + 15) / 16})));

    std::mutex m, folders;
    std::condition_variable wake, ready, room;
    std::deque<DayCareers> queue; // walked, to be written: a few for each writer
    bool walked = false;
    QStringList written;
    qsizetype done = 0;
    int running = 0;
    QString error;
    std::atomic<bool> stop = false; // set with `m` held
    Written total;
    const auto finish = [&](const QString& why) {
        const std::lock_guard lock(m);
        if (!why.isEmpty()) {
            if (error.isEmpty())
                error = why;
            stop = true;
        }
        --running;
        wake.notify_one();
        ready.notify_all();
        room.notify_all();
    };
    const auto walk = [&] {
        QString why;
        walkDays(root::dir(), [&](DayCareers&& day) {
            std::unique_lock lock(m);
            room.wait(lock, [&] { return queue.size() < std::size_t(2 * writers) || stop; });
            if (stop)
                return false;
            queue.push_back(std::move(day));
            ready.notify_one();
            return true;
        }, &why); // no reason when the writers stopped it
        {
            const std::lock_guard lock(m);
            walked = true;
        }
        finish(why);
    };
    const auto work = [&] {
        RunStore own;
        Written w;
        QString why;
        // A small page cache each: the system's file cache serves them all.
        if (!own.open(root::dir()) || !own.db().exec("PRAGMA cache_size=-8192;"))
            why = own.error();
        while (why.isEmpty()) {
            DayCareers day;
            {
                std::unique_lock lock(m);
                ready.wait(lock, [&] { return !queue.empty() || walked || stop; });
                if (stop || queue.empty())
                    break;
                day = std::move(queue.front());
                queue.pop_front();
                room.notify_one();
            }
            const auto files = buildDay(own, day, codes);
            if (!own.db().ok())
                why = own.error();
            else if (files && !writeDay(*files, folders, &w, &why))
                break;
            if (why.isEmpty()) {
                const std::lock_guard lock(m);
                written << day.key;
                ++done;
                wake.notify_one();
            }
        }
        {
            const std::lock_guard lock(m);
            total.daysNew += w.daysNew, total.daysRebuilt += w.daysRebuilt, total.cut += w.cut;
        }
        finish(why);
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
    std::vector<std::thread> threads;
    running = writers + 1;
    threads.emplace_back(walk);
    for (int k = 0; k < writers; ++k)
        threads.emplace_back(work);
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
        if (!flushed) {
            stop = true;
            ready.notify_all();
            room.notify_all();
        }
    }
    lock.unlock();
    for (std::thread& t : threads)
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
        store.db().clearError(); // judged by its own reads: a file is built only from a store read whole
        for (const auto& p : store.people(role))
            ours.insert(p.code);
        const std::optional<QByteArray> there = readExisting(path, &s->error);
        if (!there)
            return false;
        const QByteArray bytes = buildPeople(store, role, keptRecords(*there, l, ours, nullptr), &s->valuesCut);
        if (!store.db().ok()) {
            s->error = store.error();
            return false;
        }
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

QString derivedText(const DerivedDay& d)
{
    return u"%1-%2-%3 %4 %5回%6日"_s.arg(d.date / 10000).arg(d.date / 100 % 100, 2, 10, QChar(u'0')).arg(d.date % 100, 2, 10, QChar(u'0'))
        .arg(racecourseNameByNumber(d.course)).arg(d.kai).arg(d.nithi);
}

Preview preview(const QStringList& paths, const std::function<bool(int)>& progress,
                const std::vector<std::shared_ptr<const ColumnMap>>& maps)
{
    Preview p;
    QSet<QString> days;
    std::vector<RunnerRecord> sampled;
    QHash<QString, RaceRecord> sampledRaces;
    Sink sink;
    sink.runner = [&](const RunnerRecord& x, RunnerRow&) {
        if (sampled.size() < 20 && !x.pastOnly) {
            sampled.push_back(x);
            sampledRaces.insert(x.raceId, {});
        }
        return true;
    };
    sink.race = [&](const RaceRecord& r) {
        if (!r.pastOnly) { // a run known only from a horse file files no day and no race
            days.insert(dayKey(r));
            ++p.races;
            p.firstDate = p.firstDate == 0 ? r.date : std::min(p.firstDate, r.date);
            p.lastDate = std::max(p.lastDate, r.date);
        }
        if (const auto it = sampledRaces.find(r.raceId); it != sampledRaces.end())
            *it = r;
        return true;
    };
    sink.payouts = [](const QString&, int, const std::vector<PayRecord>&) { return true; };
    // What earlier imports filed completes the races as the import would, read without writing.
    RunStore store;
    const bool stored = !root::dir().isEmpty() && store.openToRead(root::dir());
    sink.stored = [&](const QString& raceId) { return stored ? store.race(raceId) : std::nullopt; };
    sink.storedRunner = [&](const QString& raceId, int uma) { return stored && store.hasRunner(raceId, uma); };
    sink.meetingDays = [&](int course, int year) { return stored ? store.meetingDays(course, year) : std::map<int, MeetingDay>(); };
    sink.drop = [](const QString&) { return true; };
    ReadCounts c;
    readFiles(paths, maps, sink, &c, progress);
    p.days = int(days.size());
    p.rows = c.rows;
    p.payoutRows = c.payoutRows;
    p.badRows = c.bad;
    p.foreignRows = c.foreignRows;
    p.derivedMeetings = c.derived;
    p.problems = c.problems;
    if (c.bad > c.problems.size())
        p.problems << u"… ほかに %1 行"_s.arg(c.bad - c.problems.size());
    if (const QString f = foreignText(c.foreignRows, c.foreignCodes); !f.isEmpty())
        p.problems << f;
    p.notes = c.notes;
    p.error = c.error;
    const auto number = [](int v) { return v < 0 ? QString() : QString::number(v); };
    const auto tenths = [](int v) { return v < 0 ? QString() : QString::number(v / 10.0, 'f', 1); };
    for (const RunnerRecord& x : sampled) {
        const RaceRecord& r = sampledRaces.value(x.raceId);
        if (r.date < 0)
            continue; // a race left out
        p.sample << QStringList{u"%1/%2/%3"_s.arg(r.date / 10000).arg(r.date / 100 % 100, 2, 10, QChar(u'0')).arg(r.date % 100, 2, 10, QChar(u'0')),
                                racecourseNameByNumber(r.course), number(r.kai), number(r.nithi), number(r.raceNo),
                                number(r.distance), number(x.uma), x.horseName, x.place == 0 ? u"－"_s : number(x.place),
                                tenths(x.odds), number(x.popularity), tenths(x.weight), x.jockey};
    }
    return p;
}

QStringList sampleHeader()
{
    return {u"日付"_s, u"競馬場"_s, u"回"_s, u"日"_s, u"R"_s, u"距離"_s, u"馬番"_s, u"馬名"_s, u"着順"_s, u"単勝"_s, u"人気"_s, u"斤量"_s, u"騎手"_s};
}

FileColumns inspect(const QString& path, const ColumnMap* map)
{
    FileColumns out;
    CsvReader reader;
    Row header, first;
    if (!reader.open(path) || !reader.next(&header)) {
        out.error = reader.error().isEmpty() ? u"%1: 見出しの行がありません"_s.arg(reader.name()) : reader.error();
        return out;
    }
    out.header = header.cells;
    if (reader.next(&first))
        out.first = first.cells;
    out.fields = fieldsOfColumns(header.cells, map);
    QString why;
    if (const auto rec = recognise(header.cells, &why, map)) {
        static const char* const kinds[] = {"成績", "オッズ", "レース", "払戻", "払戻"};
        out.kind = u8(kinds[int(rec->kind)]);
    } else {
        out.error = why;
    }
    return out;
}

QString foreignText(int rows, const QSet<QString>& codes)
{
    if (rows == 0)
        return {};
    QStringList ids(codes.begin(), codes.end());
    std::sort(ids.begin(), ids.end());
    if (ids.size() > 5)
        ids = ids.mid(0, 5) << u"…"_s;
    return u"JRA 以外の競馬場のレースの行 %1 を除きました (競馬場 %2)"_s.arg(rows).arg(ids.join(u", "));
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

    // A load larger than the store builds the indexes afresh after it (within the transaction) and
    // is written through a rollback journal.
    qint64 input = 0;
    for (const QString& path : paths)
        input += QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;
    const bool reindex = input > store.bytes();
    if (reindex)
        store.setRollbackJournal(true);
    sql::Transaction t(store.db());
    if (reindex && !store.dropIndexes()) {
        s.error = u"取り込みの記録に書き込めません (%1)"_s.arg(store.error());
        return s;
    }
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
    // Runners go to the store on a thread of their own; whatever else uses the store waits for them.
    RunnerWriter runners(store);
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
        return runners.settle() && store.putPerson(role, {key, name, code, kind});
    };

    int races = 0;
    bool failed = false;
    Sink sink;
    sink.runner = [&](const RunnerRecord& x, RunnerRow& row) {
        store.keyRunner(&row);
        failed = failed || !runners.put(row);
        if (!x.pastOnly) {
            failed = failed || !person(1, x.jockeyKey, x.jockey, x.jockeyKind, x.jockeyCode);
            failed = failed || !person(2, x.trainerKey, x.trainer, x.trainerKind, x.trainerCode);
        }
        return !failed;
    };
    int minDate = std::numeric_limits<int>::max();
    sink.race = [&](const RaceRecord& r) {
        bool raceChanged = false;
        failed = failed || !runners.settle() || !store.putRace(r, &raceChanged);
        if (failed)
            return false; // the writer may still be writing: nothing more of it is asked
        if (!r.pastOnly) {
            ++races;
            s.firstDate = s.firstDate == 0 ? r.date : std::min(s.firstDate, r.date);
            s.lastDate = std::max(s.lastDate, r.date);
        }
        if (raceChanged || runners.changed(r.raceId))
            minDate = std::min(minDate, r.date);
        return true;
    };
    sink.payouts = [&](const QString& raceId, int date, const std::vector<PayRecord>& pays) {
        bool payChanged = false;
        failed = failed || !runners.settle() || !store.putPayouts(raceId, pays, &payChanged);
        if (payChanged)
            minDate = std::min(minDate, date >= 0 ? date : store.dateOfRace(raceId));
        return !failed;
    };
    // A failed write is found by the store's error once the rows are read.
    sink.stored = [&](const QString& raceId) { return runners.settle() ? store.race(raceId) : std::nullopt; };
    sink.storedRunner = [&](const QString& raceId, int uma) { return runners.settle() && store.hasRunner(raceId, uma); };
    sink.meetingDays = [&](int course, int year) {
        return runners.settle() ? store.meetingDays(course, year) : std::map<int, MeetingDay>();
    };
    sink.drop = [&](const QString& raceId) {
        failed = failed || !runners.settle() || !store.dropRuns(raceId);
        return !failed;
    };
    ReadCounts c;
    bool read = readFiles(paths, o.maps, sink, &c, [&](int permille) {
        return !o.progress || o.progress(u"読み込み"_s, permille);
    });
    if (!runners.settle()) {
        failed = true;
        read = false;
    }
    s.rows = c.rows + c.payoutRows;
    s.races = races;
    s.foreignRows = c.foreignRows;
    s.derivedMeetings = c.derived;
    s.problems = c.problems;
    if (c.bad > c.problems.size())
        s.problems << u"… ほかに %1 行"_s.arg(c.bad - c.problems.size());
    if (const QString f = foreignText(c.foreignRows, c.foreignCodes); !f.isEmpty())
        s.problems << f;
    if (!read) {
        if (c.error.isEmpty() && !failed)
            s.cancelled = true;
        else
            s.error = c.error.isEmpty() ? u"取り込みの記録に書き込めません (%1)"_s.arg(store.error()) : c.error;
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
    if (reindex && !store.buildIndexes()) {
        s.error = u"取り込みの記録に書き込めません (%1)"_s.arg(store.error());
        return s;
    }
    if (!store.joinHorses(&minDate, &s.problems)) {
        s.error = u"取り込みの記録に書き込めません (%1)"_s.arg(store.error());
        return s;
    }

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
    if (reindex)
        store.setRollbackJournal(false);
    if (!writePending(store, &s, o))
        s.error += u" (取り込んだ行は記録にあります。次の取り込みで残りの日を書き込みます)"_s;
    return s;
}

} // namespace ts::csvin

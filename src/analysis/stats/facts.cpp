#include "analysis/stats/facts.h"

#include "analysis/backtest/count.h"
#include "analysis/backtest/days.h"
#include "analysis/prediction/prediction.h"
#include "analysis/raceview.h"
#include "datastore/era.h"
#include "datastore/horsefile.h"
#include "datastore/openday.h"
#include "datastore/people.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "datastore/results.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "platform/text.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace ts::stats {

namespace {

// Bumped whenever Runner, Race or what is read into them changes: an older cache is then read anew.
constexpr char Magic[8] = {'T', 'S', 'S', 'T', 'A', 'T', 'S', '4'};

// A file as a cache entry knows it: a change of size or modification time is a changed file.
struct Stamp {
    std::int64_t size = -1, mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp stampOf(const QString& path)
{
    struct stat st{};
    if (::stat(fs::encodeName(path).constData(), &st) != 0)
        return {};
    return {std::int64_t(st.st_size), std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// One filed day: its files' stamps, and what was read from them.
struct DayBlock {
    QString card, results; // paths
    std::array<Stamp, 3> stamps; // card, horse, results
    Day day;
    std::int32_t date = 0;
    std::vector<Race> races;     // Race::day unset
    std::vector<Runner> runners; // Runner::race indexes `races`
    int unplaced = 0, skipped = 0;
    bool read = false; // from its files this time, not from the cache
};

// The names a worker has met, by index. After each day it passes on the names that day added,
// which the calling thread takes into the facts' table in the order the worker read its days.
struct LocalNames {
    std::vector<QString> list;
    QHash<QString, int> index;
    QHash<QByteArray, int> stored; // by the field's bytes, so that a name met before is not decoded again
    std::size_t passedOn = 0;

    int of(const QString& padded)
    {
        const QString name = withoutPadding(padded);
        if (name.isEmpty())
            return -1;
        const auto it = index.constFind(name);
        if (it != index.cend())
            return *it;
        list.push_back(name);
        index.insert(name, int(list.size() - 1));
        return int(list.size() - 1);
    }
    int of(const RecordFile& f, const Field& field, qint64 base)
    {
        const QByteArrayView bytes = f.bytes(base + field.pos, field.bytes);
        if (const auto it = stored.constFind(QByteArray::fromRawData(bytes.data(), bytes.size())); it != stored.cend())
            return *it;
        const int id = of(f.text(field, base));
        stored.insert(bytes.toByteArray(), id);
        return id;
    }
    std::vector<QString> added()
    {
        std::vector<QString> out(list.begin() + qsizetype(passedOn), list.end());
        passedOn = list.size();
        return out;
    }
};

// A person's name as the file stores it, the family and the given name apart by a full-width
// blank; looked up once per code.
struct People {
    const RecordFile* file = nullptr;
    const people::Layout* layout = nullptr;
    QHash<quint32, QString> names; // by the code's four bytes
    QString of(QByteArrayView code)
    {
        quint32 key = 0;
        for (qsizetype i = 0; i < std::min<qsizetype>(code.size(), 4); ++i)
            key = key << 8 | quint8(code[i]);
        if (const auto it = names.constFind(key); it != names.cend())
            return *it;
        QString name;
        if (const auto r = people::find(*file, *layout, code.toByteArray())) {
            const people::StoredName n = people::storedName(*file, *layout, *r);
            const QString family = withoutPadding(n.family), given = withoutPadding(n.given);
            name = family + (given.isEmpty() ? QString() : u"\u3000"_s + given);
        }
        names.insert(key, name);
        return name;
    }
};

std::optional<int> number(const QString& digits) { return parseNumber(digits.toLatin1()); }

void copyCode(char* to, int size, const QString& text)
{
    const QByteArray b = text.toLatin1();
    for (int i = 0; i < size; ++i)
        to[i] = i < b.size() ? b[i] : ' ';
}

std::int16_t clamp16(long long v) { return std::int16_t(std::clamp<long long>(v, INT16_MIN + 2, INT16_MAX)); }

QDate dateOf(int key) { return key > 0 ? QDate(key / 10000, key / 100 % 100, key % 100) : QDate(); }

backtest::Mark markOf(const QString& text)
{
    for (int m = backtest::Honmei; m < backtest::NoMark; ++m)
        if (text == backtest::markText(backtest::Mark(m)))
            return backtest::Mark(m);
    return backtest::NoMark;
}

// Reads race `r` of the day open in `files` into `block`; false when it cannot be counted.
bool readRace(const FileTable& files, int r, int dayDate, LocalNames& names, People& jockeys, People& trainers,
              DayBlock& block)
{
    const RecordFile& cardFile = files.at(CardFileNo);
    const RecordFile& horseFile = files.at(HorseFileNo);
    const RecordFile* res = files.file(ResultsFileNo);
    if (!results::hasRace(res, r))
        return false;
    const card::RaceHeader h = card::readHeader(cardFile, r);
    const int runners = h.runners;
    if (runners < 1 || cardFile.eofAt(card::entryBase(r, runners) + card::TrainerCode.pos + card::TrainerCode.bytes - 1))
        return false;
    const qint64 first = card::horseIndex(cardFile, r, 1);
    if (horseFile.eofAt(horse::recordBase(first + runners - 1) + horse::RecordSize))
        return false;

    Race race;
    race.day = 0;
    race.race = std::uint8_t(r);
    race.runners = std::uint8_t(runners);
    race.distance = clamp16(number(h.distance).value_or(0));
    copyCode(race.course, 2, h.course);
    copyCode(race.track, 2, h.track);
    copyCode(race.category, 2, h.category);
    copyCode(race.classCode, 3, h.classCode);
    // The race's date and going from its results record.
    const qint64 rb = results::raceBase(r);
    const QByteArrayView going = res->bytes(rb + results::Going.pos, results::Going.bytes);
    race.going = going.size() == 1 ? going[0] : ' ';
    std::optional<int> raceDate;
    const std::optional<int> yy = res->number(results::Year, rb), mm = res->number(results::Month, rb),
                             dd = res->number(results::Day, rb);
    if (yy && mm && dd) {
        const int y = era::fullYear(*yy);
        if (QDate(y, *mm, *dd).isValid())
            raceDate = y * 10000 + *mm * 100 + *dd;
    }
    race.date = raceDate.value_or(dayDate);

    // What each horse number was paid back: a dead heat pays two winners.
    std::array<std::int32_t, card::MaxRunners + 1> winPay{}, placePay{};
    if (const auto paid = results::readPayouts(res, r)) {
        // The number of entries that pay a horse.
        const auto add = [](const std::vector<results::Paid>& list, std::array<std::int32_t, card::MaxRunners + 1>& to) {
            int paying = 0;
            for (const results::Paid& p : list) {
                const auto horse = number(p.first);
                const auto yen = number(p.pay);
                if (horse && yen && *horse >= 1 && *horse <= card::MaxRunners) {
                    to[std::size_t(*horse)] += *yen;
                    ++paying;
                }
            }
            return paying;
        };
        add(paid->win, winPay);
        race.placePool = add(paid->place, placePay) > 0 ? 1 : 0;
    }

    const prediction::Result predicted = prediction::predict(cardFile, horseFile, files.at(StandardTimeFileNo), r);
    const std::optional<int> raceYear = number(h.year);
    const QDate today = dateOf(race.date);
    const std::int32_t raceIndex = std::int32_t(block.races.size());
    for (int n = 1; n <= runners; ++n) {
        const qint64 lb = results::lineBase(r, n);
        const int place = res->number(results::LinePlace, lb).value_or(0);
        if (place < 1 || place > runners) {
            ++block.unplaced;
            continue;
        }
        const card::RunnerEntry e = card::readEntry(cardFile, r, n);
        const qint64 index = first + n - 1;
        const qint64 hb = horse::recordBase(index);
        Runner x;
        x.race = raceIndex;
        x.number = std::uint8_t(n);
        x.place = std::uint8_t(place);
        const int frame = res->number(results::LineFrame, lb).value_or(0);
        x.frame = std::uint8_t(frame >= 1 && frame <= 8 ? frame : frameOf(runners, n));
        const int popularity = res->number(results::LinePopularity, lb).value_or(0);
        x.popularity = std::uint8_t(popularity >= 1 && popularity <= card::MaxRunners ? popularity : 0);
        if (const auto body = res->number(results::LineBodyWeight, lb); body && *body > 0)
            x.body = clamp16(*body);
        if (const auto w = number(e.weight); w && *w > 0)
            x.carried = clamp16(*w);
        if (const auto born = horseFile.number(horse::BirthYear, hb); born && raceYear) {
            const int year = era::fullYear(*raceYear);
            x.age = std::uint8_t(std::clamp(era::age(year, era::birthYear(*born, year)), 0, 255));
        }
        x.sex = std::uint8_t(e.sex == u"1" ? 1 : e.sex == u"2" ? 2 : e.sex == u"3" ? 3 : 0);
        x.mark = std::uint8_t(markOf(predicted.mark[std::size_t(n)]));
        const qint64 eb = card::entryBase(r, n);
        const QString jockey = jockeys.of(cardFile.bytes(eb + card::JockeyCode.pos, card::JockeyCode.bytes));
        const QString trainer = trainers.of(cardFile.bytes(eb + card::TrainerCode.pos, card::TrainerCode.bytes));
        x.jockey = names.of(jockey);
        x.trainer = names.of(trainer);
        x.sire = names.of(horseFile, horse::Sire, hb);
        x.damSire = names.of(horseFile, horse::DamSire, hb);
        x.owner = names.of(horseFile, horse::Owner, hb);
        x.winPay = winPay[std::size_t(n)];
        x.placePay = placePay[std::size_t(n)];

        // The previous run: run 1 of the horse record, its few fields read alone.
        const qint64 rb = horse::runBase(index, 1);
        const std::optional<int> year = horseFile.number(horse::RunYear, rb);
        if (!year && withoutPadding(horseFile.text(horse::RunTrack, rb)).isEmpty()) {
            x.interval = x.lastPlace = x.lastDistance = x.bodyChange = Debut;
        } else {
            const std::optional<int> month = horseFile.number(horse::RunMonth, rb), day = horseFile.number(horse::RunDay, rb);
            const QDate then = year && month && day ? QDate(era::fullYear(*year), *month, *day) : QDate();
            if (then.isValid() && today.isValid() && today > then)
                x.interval = clamp16(then.daysTo(today));
            if (const auto place = horseFile.number(horse::RunPlace, rb); place && *place >= 1)
                x.lastPlace = clamp16(*place);
            if (const auto metres = horseFile.number(horse::RunDistance, rb); metres && *metres > 0)
                x.lastDistance = clamp16(*metres);
            if (const auto body = horseFile.number(horse::RunBodyWeight, rb); x.body != None && body && *body > 0)
                x.bodyChange = clamp16(x.body - *body);
        }
        block.runners.push_back(x);
    }
    block.races.push_back(race);
    return true;
}

// Opens the day into `files` and reads every race it announces.
void readDay(FileTable& files, DayBlock& block, LocalNames& names, People& jockeys, People& trainers)
{
    block.races.clear();
    block.runners.clear();
    block.unplaced = block.skipped = 0;
    block.read = true;
    const QFileInfo card(block.card);
    if (openday::openDay(files, card.absolutePath() + u'/', card.fileName()) != openday::DayResult::Opened) {
        block.skipped = 1;
        return;
    }
    const RecordFile& cardFile = files.at(CardFileNo);
    block.day.course = racecourseName(cardFile.text(card::Course, card::raceBase(1)));
    block.date = results::dayDate(files.file(ResultsFileNo)).value_or(0);
    const auto records = [](qint64 size, int recordSize) {
        return int(std::min<qint64>(card::MaxRaces, (size + recordSize - 1) / recordSize));
    };
    const int announced = std::max(records(cardFile.size(), card::RecordSize),
                                   records(files.at(ResultsFileNo).size(), results::RecordSize));
    for (int r = 1; r <= announced; ++r)
        if (!readRace(files, r, block.date, names, jockeys, trainers, block))
            ++block.skipped;
}

// The cache file: the magic, the reference files' stamps, the names, then one block per day.
class Out {
public:
    QByteArray bytes;
    template <typename T> void put(const T& v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void put(const QString& s)
    {
        const QByteArray u = s.toUtf8();
        put(std::uint32_t(u.size()));
        bytes.append(u);
    }
    template <typename T> void putAll(const std::vector<T>& v)
    {
        put(std::uint32_t(v.size()));
        bytes.append(reinterpret_cast<const char*>(v.data()), qsizetype(v.size() * sizeof(T)));
    }
};

class In {
public:
    explicit In(const QByteArray& b) : m_b(b) {}
    bool ok() const { return m_ok; }
    template <typename T> T get()
    {
        T v{};
        if (!take(sizeof v))
            return v;
        std::memcpy(&v, m_b.constData() + m_at - qsizetype(sizeof v), sizeof v);
        return v;
    }
    QString getString()
    {
        const auto n = get<std::uint32_t>();
        if (!take(n))
            return {};
        return QString::fromUtf8(m_b.constData() + m_at - n, n);
    }
    template <typename T> std::vector<T> getAll()
    {
        const auto n = get<std::uint32_t>();
        std::vector<T> v;
        if (!take(qsizetype(n) * qsizetype(sizeof(T))))
            return v;
        v.resize(n);
        std::memcpy(v.data(), m_b.constData() + m_at - qsizetype(n * sizeof(T)), n * sizeof(T));
        return v;
    }

private:
    bool take(qsizetype n)
    {
        if (!m_ok || n < 0 || m_b.size() - m_at < n)
            return m_ok = false;
        m_at += n;
        return true;
    }
    const QByteArray& m_b;
    qsizetype m_at = 0;
    bool m_ok = true;
};

struct Header {
    char magic[8];
    std::uint32_t runnerSize, raceSize;
};

// The reference files the facts depend on: names from the people files, marks from the standard
// times. Any change of them reads every day again.
std::vector<Stamp> referenceStamps(const FileTable& files)
{
    std::vector<Stamp> s;
    for (const int no : {JockeyFileNo, TrainerFileNo, StandardTimeFileNo})
        s.push_back(stampOf(files.at(no).path()));
    return s;
}

QString cachePath() { return root::dir() + u8(CacheName); }

// The cached days by card path, with the names they index; nothing when the cache is not there,
// is of another build or was made with other reference files.
std::map<QString, DayBlock> readCache(const std::vector<Stamp>& reference, std::vector<QString>& names)
{
    std::map<QString, DayBlock> days;
    QByteArray bytes;
    if (!fs::exists(cachePath()) || !fs::readFile(cachePath(), 4LL << 30, &bytes))
        return days;
    In in(bytes);
    const auto h = in.get<Header>();
    if (!in.ok() || std::memcmp(h.magic, Magic, sizeof Magic) != 0 || h.runnerSize != sizeof(Runner)
        || h.raceSize != sizeof(Race) || in.getAll<Stamp>() != reference || !in.ok())
        return days;
    const auto nameCount = in.get<std::uint32_t>();
    std::vector<QString> read;
    for (std::uint32_t i = 0; i < nameCount && in.ok(); ++i)
        read.push_back(in.getString());
    const auto dayCount = in.get<std::uint32_t>();
    for (std::uint32_t d = 0; d < dayCount && in.ok(); ++d) {
        DayBlock b;
        b.card = in.getString();
        b.results = in.getString();
        for (Stamp& s : b.stamps)
            s = in.get<Stamp>();
        b.day.name = in.getString();
        b.day.course = in.getString();
        b.date = in.get<std::int32_t>();
        b.unplaced = in.get<std::int32_t>();
        b.skipped = in.get<std::int32_t>();
        b.races = in.getAll<Race>();
        b.runners = in.getAll<Runner>();
        days.emplace(b.card, std::move(b));
    }
    if (!in.ok())
        return {};
    names = std::move(read);
    return days;
}

void writeCache(const std::vector<Stamp>& reference, const std::vector<QString>& names,
                const std::vector<DayBlock>& blocks)
{
    Out out;
    Header h{};
    std::memcpy(h.magic, Magic, sizeof Magic);
    h.runnerSize = sizeof(Runner);
    h.raceSize = sizeof(Race);
    out.put(h);
    out.putAll(reference);
    out.put(std::uint32_t(names.size()));
    for (const QString& n : names)
        out.put(n);
    out.put(std::uint32_t(blocks.size()));
    for (const DayBlock& b : blocks) {
        out.put(b.card);
        out.put(b.results);
        for (const Stamp& s : b.stamps)
            out.put(s);
        out.put(b.day.name);
        out.put(b.day.course);
        out.put(b.date);
        out.put(std::int32_t(b.unplaced));
        out.put(std::int32_t(b.skipped));
        out.putAll(b.races);
        out.putAll(b.runners);
    }
    // The cache is only time saved: a root that cannot take it (read-only, full) is read anew.
    fs::writeAtomically(cachePath(), out.bytes);
}

// The days to read, read by a few workers each with files of its own, the names taken over into
// `names` on the calling thread as each day comes in.
bool readDays(std::vector<DayBlock*>& todo, std::vector<QString>& names, QHash<QString, int>& nameIndex,
              const LoadOptions& options)
{
    const int total = int(todo.size());
    if (total == 0)
        return true;
    std::mutex mutex;
    std::condition_variable changed;
    // Per day read: the worker that read it and the names it added.
    struct Done {
        int worker = 0;
        std::vector<QString> added;
    };
    std::vector<std::optional<Done>> done(todo.size());
    int next = 0;
    std::atomic<bool> stop = false;
    const auto work = [&](int worker) {
        FileTable files;
        LocalNames local;
        People jockeys, trainers;
        const bool opened = openday::openReferenceFiles(files) == openday::ReferenceResult::Opened;
        jockeys.file = &files.at(JockeyFileNo);
        jockeys.layout = &people::Jockey;
        trainers.file = &files.at(TrainerFileNo);
        trainers.layout = &people::Trainer;
        for (;;) {
            int d;
            {
                const std::lock_guard lock(mutex);
                if (stop || next >= total)
                    break;
                d = next++;
            }
            if (opened)
                readDay(files, *todo[std::size_t(d)], local, jockeys, trainers);
            else
                todo[std::size_t(d)]->skipped = 1;
            {
                const std::lock_guard lock(mutex);
                done[std::size_t(d)] = Done{worker, local.added()};
            }
            changed.notify_all();
        }
        files.closeAll();
    };
    std::vector<std::thread> workers;
    const int count = std::clamp(int(std::thread::hardware_concurrency()), 1, 8); // as the backtest's days
    for (int w = 0; w < std::min(count, total); ++w)
        workers.emplace_back(work, w);
    // Each worker's names by their index in the facts' table.
    std::vector<std::vector<std::int32_t>> toFacts(std::size_t(std::min(count, total)));
    bool stopped = false;
    for (int d = 0; d < total; ++d) {
        if (options.onProgress && !options.onProgress(d, total)) {
            stop = true;
            stopped = true;
            break;
        }
        Done day;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done[std::size_t(d)].has_value(); });
            day = std::move(*done[std::size_t(d)]);
        }
        std::vector<std::int32_t>& map = toFacts[std::size_t(day.worker)];
        for (const QString& name : day.added) {
            auto it = nameIndex.constFind(name);
            if (it == nameIndex.cend()) {
                names.push_back(name);
                it = nameIndex.insert(name, int(names.size() - 1));
            }
            map.push_back(*it);
        }
        for (Runner& x : todo[std::size_t(d)]->runners)
            for (std::int32_t* id : {&x.jockey, &x.trainer, &x.sire, &x.damSire, &x.owner})
                if (*id >= 0)
                    *id = map[std::size_t(*id)];
    }
    for (std::thread& t : workers)
        t.join();
    if (!stopped && options.onProgress)
        options.onProgress(total, total);
    return !stopped;
}

} // namespace

LoadResult load(Facts& facts, const LoadOptions& options)
{
    facts = {};
    std::vector<Stamp> reference;
    {
        FileTable files;
        if (openday::openReferenceFiles(files) != openday::ReferenceResult::Opened)
            return LoadResult::NoReferenceFiles;
        reference = referenceStamps(files);
        files.closeAll();
    }
    std::vector<QString> names;
    std::map<QString, DayBlock> cached;
    if (options.useCache)
        cached = readCache(reference, names);
    QHash<QString, int> nameIndex;
    nameIndex.reserve(qsizetype(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        nameIndex.insert(names[i], int(i));

    // The filed days with results and their files' stamps.
    std::vector<DayBlock> blocks = backtest::lookAtDays<DayBlock>(&facts.unreadable, [](const backtest::FiledDay& d) {
        DayBlock b;
        b.card = d.card;
        b.results = d.results;
        b.stamps = {stampOf(d.card), stampOf(QFileInfo(d.card).absolutePath() + u'/' + openday::horseFileName(d.name)),
                    stampOf(d.results)};
        b.day.name = d.name;
        b.read = true;
        return std::optional<DayBlock>(std::move(b));
    });
    for (DayBlock& b : blocks) {
        const auto it = cached.find(b.card);
        if (it != cached.end() && it->second.stamps == b.stamps && it->second.results == b.results) {
            b = std::move(it->second);
            b.read = false;
        }
    }
    std::vector<DayBlock*> todo;
    for (DayBlock& b : blocks)
        if (b.read)
            todo.push_back(&b);
    if (!readDays(todo, names, nameIndex, options))
        return LoadResult::Stopped;
    const bool changed = !todo.empty() || cached.size() != blocks.size() - todo.size();
    std::stable_sort(blocks.begin(), blocks.end(), [](const DayBlock& a, const DayBlock& b) {
        return (a.date == 0 ? INT_MAX : a.date) < (b.date == 0 ? INT_MAX : b.date);
    });
    if (options.useCache && changed)
        writeCache(reference, names, blocks);

    std::size_t races = 0, runners = 0;
    for (const DayBlock& b : blocks) {
        races += b.races.size();
        runners += b.runners.size();
    }
    facts.races.reserve(races);
    facts.runners.reserve(runners);
    for (DayBlock& b : blocks) {
        const auto day = std::int32_t(facts.days.size());
        const auto firstRace = std::int32_t(facts.races.size());
        facts.days.push_back(b.day);
        for (Race r : b.races) {
            r.day = day;
            facts.races.push_back(r);
        }
        for (Runner x : b.runners) {
            x.race += firstRace;
            facts.runners.push_back(x);
        }
        facts.unplaced += b.unplaced;
        facts.skippedRaces += b.skipped;
        facts.daysRead += b.read ? 1 : 0;
    }
    facts.names = std::move(names);
    return LoadResult::Loaded;
}

} // namespace ts::stats

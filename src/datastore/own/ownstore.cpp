#include "datastore/own/ownstore.h"

#include "platform/text.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <set>
#include <tuple>

using namespace Qt::StringLiterals;

namespace ts::own {

namespace {

constexpr int MaxRace = 12;
constexpr int MaxHorse = 18;
constexpr int MaxFrame = 8;
constexpr int ExchangeVersion = 1;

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

const std::array<const char*, MarkCount> MarkTexts = {"", "◎", "○", "▲", "△", "☆", "×"};
const std::array<const char*, TicketCount> TicketTexts = {"単勝", "複勝", "枠連", "馬連"};

QString dateText(const QDate& d) { return d.toString(Qt::ISODate); }

// The year of a "born" text: "1988-04-02" or "1988".
std::optional<int> bornYearOf(const QString& born)
{
    if (QDate::fromString(born, Qt::ISODate).isValid())
        return QDate::fromString(born, Qt::ISODate).year();
    bool ok = false;
    const int year = born.toInt(&ok);
    if (ok && born.size() == 4 && year > 0)
        return year;
    return std::nullopt;
}

Note noteFrom(const sql::Statement& s)
{
    return {s.integer(0), s.text(1), s.text(2), s.text(3), QDate::fromString(s.text(4), Qt::ISODate)};
}

Bet betFrom(const sql::Statement& s)
{
    return {s.integer(0), s.text(1), int(s.integer(2)), ticketNamed(s.text(3)).value_or(Ticket::Win), s.text(4),
            s.integer(5)};
}

} // namespace

QString markText(Mark m) { return u8(MarkTexts[std::size_t(m)]); }

std::optional<Mark> markNamed(const QString& text)
{
    for (int m = 0; m < MarkCount; ++m)
        if (text == u8(MarkTexts[std::size_t(m)]))
            return Mark(m);
    return std::nullopt;
}

QString ticketText(Ticket t) { return u8(TicketTexts[std::size_t(t)]); }

std::optional<Ticket> ticketNamed(const QString& text)
{
    for (int t = 0; t < TicketCount; ++t)
        if (text == u8(TicketTexts[std::size_t(t)]))
            return Ticket(t);
    return std::nullopt;
}

bool isDayName(const QString& day)
{
    return day.size() > 4 && day.size() <= 64 && day.endsWith(u".dat"_s) && !day.startsWith(u'.')
        && !day.contains(u'/') && !day.contains(u'\\') && !day.contains(QChar(0));
}

QString normalNumbers(Ticket t, const QString& text)
{
    const QStringList parts = text.split(u'-');
    const bool pair = t == Ticket::Bracket || t == Ticket::Quinella;
    if (parts.size() != (pair ? 2 : 1))
        return {};
    const int top = t == Ticket::Bracket ? MaxFrame : MaxHorse;
    std::vector<int> n;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 2 || !p.at(0).isDigit() || v < 1 || v > top)
            return {};
        n.push_back(v);
    }
    if (!pair)
        return QString::number(n[0]);
    if (t == Ticket::Quinella && n[0] == n[1])
        return {};
    return QString::number(std::min(n[0], n[1])) + u'-' + QString::number(std::max(n[0], n[1]));
}

Horse horseOf(const QString& paddedName, int bornYear)
{
    const auto blank = [](QChar c) { return c == u' ' || c == QChar(0x3000); };
    qsizetype begin = 0, end = paddedName.size();
    while (begin < end && blank(paddedName[begin]))
        ++begin;
    while (end > begin && blank(paddedName[end - 1]))
        --end;
    return {paddedName.mid(begin, end - begin), bornYear};
}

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
    if (m_db.isOpen())
        return true;
    if (m_path.isEmpty()) {
        m_error = u"自分の記録の場所が決まっていません。"_s;
        return false;
    }
    if (!create && !QFileInfo::exists(m_path))
        return false; // nothing recorded yet
    if (!m_db.open(m_path, create) || !m_db.migrate(Migrations)) {
        m_error = u"自分の記録 ("_s + u8(StoreName) + u") を開けませんでした。"_s
            + (create ? u"変更は保存されていません。"_s : QString()) + u"\n("_s + m_db.error() + u')';
        m_db.close();
        return false;
    }
    return true;
}

bool Store::openForRead() { return opened(false); }
bool Store::openForWrite() { return opened(true); }

bool Store::finish(sql::Transaction& t)
{
    if (t.commit())
        return true;
    return failed(m_db.error());
}

std::map<int, Mark> Store::marks(const QString& day, int race)
{
    std::map<int, Mark> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT uma, mark FROM marks WHERE day = ? AND race = ?");
    s.bind(1, day).bind(2, race);
    while (s.step())
        if (const auto m = markNamed(s.text(1)); m && *m != Mark::None)
            out[int(s.integer(0))] = *m;
    return out;
}

std::vector<MarkEntry> Store::allMarks()
{
    std::vector<MarkEntry> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT day, race, uma, mark FROM marks ORDER BY day, race, uma");
    while (s.step())
        if (const auto m = markNamed(s.text(3)); m && *m != Mark::None)
            out.push_back({s.text(0), int(s.integer(1)), int(s.integer(2)), *m});
    return out;
}

bool Store::setMark(const QString& day, int race, int uma, Mark mark)
{
    if (!isDayName(day) || race < 1 || race > MaxRace || uma < 1 || uma > MaxHorse)
        return failed(u"no such runner"_s);
    if (!openForWrite())
        return false;
    sql::Transaction t(m_db);
    if (mark == Mark::None) {
        sql::Statement s(m_db, "DELETE FROM marks WHERE day = ? AND race = ? AND uma = ?");
        s.bind(1, day).bind(2, race).bind(3, uma).run();
    } else {
        sql::Statement s(m_db, "INSERT INTO marks(day, race, uma, mark) VALUES(?, ?, ?, ?)"
                               " ON CONFLICT(day, race, uma) DO UPDATE SET mark = excluded.mark");
        s.bind(1, day).bind(2, race).bind(3, uma).bind(4, markText(mark)).run();
    }
    return finish(t);
}

std::vector<Note> Store::notes(const Horse& horse)
{
    std::vector<Note> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT id, horse, born, text, written FROM notes WHERE horse = ? AND born_year = ?"
                           " ORDER BY written DESC, id DESC");
    s.bind(1, horse.name).bind(2, horse.bornYear);
    while (s.step())
        out.push_back(noteFrom(s));
    return out;
}

std::vector<Note> Store::allNotes()
{
    std::vector<Note> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT id, horse, born, text, written FROM notes ORDER BY horse, born_year, written, id");
    while (s.step())
        out.push_back(noteFrom(s));
    return out;
}

bool Store::writeNote(const Horse& horse, const QString& born, const QString& text, const QDate& today)
{
    if (horse.name.isEmpty() || !today.isValid())
        return failed(u"no such horse"_s);
    if (!openForWrite())
        return false;
    sql::Transaction t(m_db);
    std::optional<qint64> latest;
    {
        sql::Statement s(m_db, "SELECT id FROM notes WHERE horse = ? AND born_year = ? ORDER BY written DESC, id DESC"
                               " LIMIT 1");
        s.bind(1, horse.name).bind(2, horse.bornYear);
        if (s.step())
            latest = s.integer(0);
    }
    if (latest) {
        sql::Statement s(m_db, "DELETE FROM notes WHERE id = ?");
        s.bind(1, *latest).run();
    }
    if (!text.isEmpty()) {
        // An equal note already there (the same text written the same day) stands for this one.
        sql::Statement s(m_db, "INSERT OR IGNORE INTO notes(horse, born_year, born, text, written) VALUES(?, ?, ?, ?, ?)");
        s.bind(1, horse.name).bind(2, horse.bornYear).bind(3, born).bind(4, text).bind(5, dateText(today)).run();
    }
    return finish(t);
}

std::vector<Bet> Store::bets()
{
    std::vector<Bet> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT id, day, race, ticket, numbers, stake FROM bets ORDER BY id");
    while (s.step())
        out.push_back(betFrom(s));
    return out;
}

std::vector<Bet> Store::bets(const QString& day, int race)
{
    std::vector<Bet> out;
    if (!openForRead())
        return out;
    sql::Statement s(m_db, "SELECT id, day, race, ticket, numbers, stake FROM bets WHERE day = ? AND race = ? ORDER BY id");
    s.bind(1, day).bind(2, race);
    while (s.step())
        out.push_back(betFrom(s));
    return out;
}

QString Store::checkBet(const Bet& bet)
{
    if (!isDayName(bet.day))
        return u"day: a card file name such as 96東京41.dat"_s;
    if (bet.race < 1 || bet.race > MaxRace)
        return u"race: 1 to 12"_s;
    if (normalNumbers(bet.ticket, bet.numbers).isEmpty())
        return bet.ticket == Ticket::Bracket  ? u"numbers: two frames 1 to 8 such as 2-6"_s
             : bet.ticket == Ticket::Quinella ? u"numbers: two different horses 1 to 18 such as 4-11"_s
                                              : u"numbers: one horse 1 to 18"_s;
    if (bet.stake <= 0 || bet.stake % 100 != 0 || bet.stake > 1'000'000'000)
        return u"stake: yen in hundreds, such as 1000"_s;
    return {};
}

bool Store::addBets(const std::vector<Bet>& bets)
{
    for (const Bet& b : bets)
        if (const QString why = checkBet(b); !why.isEmpty())
            return failed(why);
    if (!openForWrite())
        return false;
    sql::Transaction t(m_db);
    sql::Statement s(m_db, "INSERT INTO bets(day, race, ticket, numbers, stake) VALUES(?, ?, ?, ?, ?)");
    for (const Bet& b : bets) {
        s.bind(1, b.day).bind(2, b.race).bind(3, ticketText(b.ticket)).bind(4, normalNumbers(b.ticket, b.numbers));
        s.bind(5, b.stake).run();
        s.reset();
    }
    return finish(t);
}

bool Store::removeBet(qint64 id)
{
    if (!openForWrite())
        return false;
    sql::Transaction t(m_db);
    sql::Statement s(m_db, "DELETE FROM bets WHERE id = ?");
    s.bind(1, id).run();
    return finish(t);
}

std::optional<QByteArray> Store::exportJson()
{
    QJsonArray marks, notes, bets;
    for (const MarkEntry& m : allMarks())
        marks.append(QJsonObject{{u"day"_s, m.day}, {u"race"_s, m.race}, {u"uma"_s, m.uma}, {u"mark"_s, markText(m.mark)}});
    if (!m_error.isEmpty())
        return std::nullopt;
    for (const Note& n : allNotes())
        notes.append(QJsonObject{{u"horse"_s, n.horse}, {u"born"_s, n.born}, {u"text"_s, n.text},
                                 {u"written"_s, dateText(n.written)}});
    for (const Bet& b : this->bets())
        bets.append(QJsonObject{{u"day"_s, b.day}, {u"race"_s, b.race}, {u"ticket"_s, ticketText(b.ticket)},
                                {u"numbers"_s, b.numbers}, {u"stake"_s, b.stake}});
    if (!m_error.isEmpty())
        return std::nullopt;
    const QJsonObject root{{u"version"_s, ExchangeVersion}, {u"marks"_s, marks}, {u"notes"_s, notes}, {u"bets"_s, bets}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

namespace {

// Reads the entries of the exchange JSON, naming the place of the first bad one.
class Reader {
public:
    QString error;

    std::optional<QString> text(const QJsonObject& o, const QString& at, const char* key, bool mayBeEmpty = false)
    {
        const QJsonValue v = o.value(u8(key));
        if (!v.isString() || (!mayBeEmpty && v.toString().isEmpty()))
            return fail(at + u'.' + u8(key) + u": a text"_s), std::nullopt;
        return v.toString();
    }
    std::optional<qint64> integer(const QJsonObject& o, const QString& at, const char* key, qint64 low, qint64 high)
    {
        const QJsonValue v = o.value(u8(key));
        const double d = v.toDouble();
        if (!v.isDouble() || d != std::floor(d) || d < double(low) || d > double(high))
            return fail(at + u'.' + u8(key) + u": a whole number from %1 to %2"_s.arg(low).arg(high)), std::nullopt;
        return qint64(d);
    }
    bool fail(const QString& what)
    {
        if (error.isEmpty())
            error = what;
        return false;
    }
    // The entries of `key`, each an object; a missing key is no entries.
    std::optional<std::vector<QJsonObject>> objects(const QJsonObject& root, const char* key)
    {
        std::vector<QJsonObject> out;
        const QJsonValue v = root.value(u8(key));
        if (v.isUndefined())
            return out;
        if (!v.isArray())
            return fail(u8(key) + u": a list"_s), std::nullopt;
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!a.at(i).isObject())
                return fail(u8(key) + u'[' + QString::number(i) + u"]: an object"_s), std::nullopt;
            out.push_back(a.at(i).toObject());
        }
        return out;
    }
};

QString place(const char* list, std::size_t i) { return u8(list) + u'[' + QString::number(i) + u']'; }

} // namespace

ImportResult Store::importJson(const QByteArray& json)
{
    ImportResult result;
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError) {
        result.error = u"not JSON: "_s + parse.errorString() + u" at byte "_s + QString::number(parse.offset);
        return result;
    }
    if (!doc.isObject()) {
        result.error = u"not a JSON object"_s;
        return result;
    }
    const QJsonObject root = doc.object();
    Reader r;
    if (root.value(u"version"_s).toInt(-1) != ExchangeVersion || !root.value(u"version"_s).isDouble()) {
        result.error = u"version: 1 is the version this program reads"_s;
        return result;
    }

    // Every entry is read and checked before the store is touched.
    std::vector<MarkEntry> marks;
    std::map<std::tuple<QString, int, int>, Mark> markAt;
    if (const auto list = r.objects(root, "marks"))
        for (std::size_t i = 0; i < list->size() && r.error.isEmpty(); ++i) {
            const QJsonObject& o = (*list)[i];
            const QString at = place("marks", i);
            const auto day = r.text(o, at, "day");
            if (day && !isDayName(*day))
                r.fail(at + u".day: a card file name such as 96東京41.dat"_s);
            const auto race = r.integer(o, at, "race", 1, MaxRace);
            const auto uma = r.integer(o, at, "uma", 1, MaxHorse);
            const auto markValue = r.text(o, at, "mark");
            const auto mark = markValue ? markNamed(*markValue) : std::nullopt;
            if (markValue && (!mark || *mark == Mark::None))
                r.fail(at + u".mark: one of ◎ ○ ▲ △ ☆ ×"_s);
            if (!r.error.isEmpty())
                break;
            const Mark given = mark.value_or(Mark::None);
            const auto key = std::make_tuple(day.value_or(QString()), int(race.value_or(0)), int(uma.value_or(0)));
            if (const auto it = markAt.find(key); it != markAt.end()) {
                if (it->second != given)
                    r.fail(at + u": the runner is marked twice, differently"_s);
                continue;
            }
            markAt[key] = given;
            marks.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), given});
        }

    struct NewNote {
        Horse horse;
        QString born, text;
        QDate written;
    };
    std::vector<NewNote> notes;
    if (const auto list = r.objects(root, "notes"))
        for (std::size_t i = 0; i < list->size() && r.error.isEmpty(); ++i) {
            const QJsonObject& o = (*list)[i];
            const QString at = place("notes", i);
            const auto horse = r.text(o, at, "horse");
            const auto born = r.text(o, at, "born");
            const auto year = born ? bornYearOf(*born) : std::nullopt;
            if (born && !year)
                r.fail(at + u".born: a date such as 1988-04-02, or a year"_s);
            const auto text = r.text(o, at, "text");
            const auto written = r.text(o, at, "written");
            const QDate date = written ? QDate::fromString(*written, Qt::ISODate) : QDate();
            if (written && !date.isValid())
                r.fail(at + u".written: a date such as 2026-12-20"_s);
            if (r.error.isEmpty())
                notes.push_back({{*horse, *year}, *born, *text, date});
        }

    std::vector<Bet> bets;
    if (const auto list = r.objects(root, "bets"))
        for (std::size_t i = 0; i < list->size() && r.error.isEmpty(); ++i) {
            const QJsonObject& o = (*list)[i];
            const QString at = place("bets", i);
            Bet b;
            const auto day = r.text(o, at, "day");
            const auto race = r.integer(o, at, "race", 1, MaxRace);
            const auto ticketValue = r.text(o, at, "ticket");
            const auto ticket = ticketValue ? ticketNamed(*ticketValue) : std::nullopt;
            if (ticketValue && !ticket)
                r.fail(at + u".ticket: one of 単勝 複勝 枠連 馬連"_s);
            const auto numbers = r.text(o, at, "numbers");
            const auto stake = r.integer(o, at, "stake", 100, 1'000'000'000);
            if (!r.error.isEmpty())
                break;
            b = {0, *day, int(*race), *ticket, *numbers, *stake};
            if (const QString why = checkBet(b); !why.isEmpty()) {
                r.fail(at + u'.' + why);
                break;
            }
            b.numbers = normalNumbers(b.ticket, b.numbers);
            bets.push_back(b);
        }
    if (!r.error.isEmpty()) {
        result.error = r.error;
        return result;
    }

    if (!openForWrite()) {
        result.error = m_error;
        return result;
    }
    sql::Transaction t(m_db);
    {
        sql::Statement find(m_db, "SELECT mark FROM marks WHERE day = ? AND race = ? AND uma = ?");
        sql::Statement add(m_db, "INSERT INTO marks(day, race, uma, mark) VALUES(?, ?, ?, ?)");
        for (const MarkEntry& m : marks) {
            find.bind(1, m.day).bind(2, m.race).bind(3, m.uma);
            const bool there = find.step();
            const QString have = there ? find.text(0) : QString();
            find.reset();
            if (there) {
                if (have != markText(m.mark))
                    ++result.kept;
                continue;
            }
            add.bind(1, m.day).bind(2, m.race).bind(3, m.uma).bind(4, markText(m.mark)).run();
            add.reset();
            ++result.marks;
        }
    }
    {
        sql::Statement add(m_db, "INSERT OR IGNORE INTO notes(horse, born_year, born, text, written) VALUES(?, ?, ?, ?, ?)");
        for (const NewNote& n : notes) {
            add.bind(1, n.horse.name).bind(2, n.horse.bornYear).bind(3, n.born).bind(4, n.text);
            add.bind(5, dateText(n.written)).run();
            result.notes += m_db.changes();
            add.reset();
        }
    }
    {
        // Equal bets are counted: the store ends with as many of each as the larger of the two holds.
        using Key = std::tuple<QString, int, int, QString, qint64>;
        const auto keyOf = [](const Bet& b) { return Key{b.day, b.race, int(b.ticket), b.numbers, b.stake}; };
        std::map<Key, int> have;
        {
            sql::Statement s(m_db, "SELECT id, day, race, ticket, numbers, stake FROM bets");
            while (s.step())
                ++have[keyOf(betFrom(s))];
        }
        sql::Statement add(m_db, "INSERT INTO bets(day, race, ticket, numbers, stake) VALUES(?, ?, ?, ?, ?)");
        for (const Bet& b : bets) {
            int& left = have[keyOf(b)];
            if (left > 0) {
                --left;
                continue;
            }
            add.bind(1, b.day).bind(2, b.race).bind(3, ticketText(b.ticket)).bind(4, b.numbers).bind(5, b.stake).run();
            add.reset();
            ++result.bets;
        }
    }
    if (!finish(t)) {
        result = {};
        result.error = m_error;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace ts::own

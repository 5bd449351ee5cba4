#include "datastore/own/ownrows.h"

#include "platform/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <set>
#include <tuple>

using namespace Qt::StringLiterals;

namespace ts::own {

namespace {
constexpr int ExchangeVersion = 1;
} // namespace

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
    if (!m_error.isEmpty())
        return std::nullopt;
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
                r.fail(at + u".ticket: one of 単勝 複勝 枠連 馬連 ワイド 馬単 3連複 3連単"_s);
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

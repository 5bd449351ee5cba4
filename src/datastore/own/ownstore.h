#pragma once
// The user's own work: marks on runners, notes on horses and the bets made. Unlike everything else
// in the data root it cannot be rebuilt from downloaded files, so it lives in a file of its own
// ("own.sqlite") that no import writes, every change is one transaction, and it is backed up and
// moved by its JSON export. Two programs at once queue on SQLite's write lock (busy timeout) and
// never see a half change; the data root's writer lock is not taken, because nothing here writes
// the data tree and an edit must not wait for an import that runs for minutes.
#include "platform/sqlite.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace ts::own {

inline const char* const StoreName = "own.sqlite";
// The mark in its header (PRAGMA application_id): "TSOW".
inline constexpr qint32 StoreId = 0x54534f57;

// The user's marks, in the order the menus offer them (keys 1 to 6).
enum class Mark { None, Honmei, Taikou, Tanana, Renka, Hoshi, Batsu };
inline constexpr int MarkCount = 7;
// "", "◎", "○", "▲", "△", "☆", "×".
QString markText(Mark m);
std::optional<Mark> markNamed(const QString& text); // "" is Mark::None

enum class Ticket { Win, Place, Bracket, Quinella, Wide, Exacta, Trio, Trifecta };
inline constexpr int TicketCount = 8;
// How many numbers a ticket names (1 to 3), and whether their order counts (馬単, 3連単).
int numbersOf(Ticket t);
bool ordered(Ticket t);
// "単勝", "複勝", "枠連", "馬連".
QString ticketText(Ticket t);
std::optional<Ticket> ticketNamed(const QString& text);

// A filed day's card file name ("96東京41.dat"): a plain file name, so that it can never name a
// path outside the data tree when the day's files are looked up.
bool isDayName(const QString& day);
// The numbers of a ticket as `race --json` writes payouts ("4", "2-6", "3-7-12"): smaller first, but
// in the order given for 馬単 and 3連単, whose order counts; empty when `text` is no valid choice for
// the ticket type (horses 1 to 18, frames 1 to 8, different horses for every ticket on two or three).
QString normalNumbers(Ticket t, const QString& text);

struct MarkEntry {
    QString day;
    int race = 0, uma = 0;
    Mark mark = Mark::None;
};

// A horse as the notes know it: the name as the horse file holds it, without its padding, and
// the year of birth.
struct Horse {
    QString name;
    int bornYear = 0;
};

// The horse of a name as a file holds it, padded with blanks of either width.
Horse horseOf(const QString& paddedName, int bornYear);

struct Note {
    qint64 id = 0;
    QString horse;
    QString born;    // "1988-04-02" (or the year alone when that is all that is known)
    QString text;
    QDate written;
};

struct Bet {
    qint64 id = 0;
    QString day;
    int race = 0;
    Ticket ticket = Ticket::Win;
    QString numbers; // as normalNumbers() gives them
    qint64 stake = 0; // yen, a positive multiple of 100
    bool operator==(const Bet& o) const
    {
        return day == o.day && race == o.race && ticket == o.ticket && numbers == o.numbers && stake == o.stake;
    }
};

// What an import did, or where it failed.
struct ImportResult {
    bool ok = false;
    QString error; // the place of the bad entry ("bets[3].stake: ...") or the store's failure
    int marks = 0, notes = 0, bets = 0; // entries added
    int kept = 0; // marks of runners the store has marked otherwise, left as they are
};

class Store {
public:
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The store of the data root `rootDir` (a folder path ending in "/"). Nothing is created until
    // the first change: reading a root without the file reads an empty store.
    void setRoot(const QString& rootDir);
    QString path() const { return m_path; }

    // The failure of the last call that returned false or an empty result because of one, as the
    // user reads it (Japanese first, then the system's reason); empty after a call that worked.
    QString error() const { return m_error; }

    std::map<int, Mark> marks(const QString& day, int race);       // by horse number
    std::vector<MarkEntry> allMarks();
    bool setMark(const QString& day, int race, int uma, Mark mark); // None takes the mark away

    // The notes on a horse, the latest written first.
    std::vector<Note> notes(const Horse& horse);
    std::vector<Note> allNotes();
    // The note the window shows for `horse`: replaces the text of its latest note and dates it
    // `today`, adds one when it has none; an empty text removes the latest note.
    bool writeNote(const Horse& horse, const QString& born, const QString& text, const QDate& today);

    std::vector<Bet> bets(); // in the order they were recorded
    std::vector<Bet> bets(const QString& day, int race);
    // Records the bets together (one transaction); each is checked first (checkBet).
    bool addBets(const std::vector<Bet>& bets);
    // Removes the bets of these ids together (one transaction).
    bool removeBets(const std::vector<qint64>& ids);
    // Empty when the bet can be recorded, else what is wrong with it ("stake: ...").
    static QString checkBet(const Bet& bet);

    // The whole store as the exchange JSON ({"version": 1, "marks": [...], "notes": [...],
    // "bets": [...]}), documented in the README.
    std::optional<QByteArray> exportJson();
    // Adds what the JSON holds, in one transaction; nothing at all when an entry is bad. An entry
    // equal to one in the store is kept once (bets counted: a store holding two equal bets takes a
    // third only from a file that holds three).
    ImportResult importJson(const QByteArray& json);

private:
    bool openForRead();  // false: no store file yet (m_error empty) or it failed (m_error set)
    bool openForWrite(); // creates the file
    bool opened(bool create);
    bool failed(const QString& reason);
    bool finish(sql::Transaction& t);
    // Whether the read loop of `s` ended at its last row; else m_error says why (a damaged file
    // named as such, with SQLite's own check of it) and the caller returns nothing of what it read.
    bool readWhole(const sql::Statement& s);

    QString m_path;
    QString m_error;
    sql::Database m_db;
    bool m_writable = false; // m_db was opened for changes, not only to read
};

} // namespace ts::own

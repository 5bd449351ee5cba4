#pragma once
// Counting one race: its prediction's marks, its recommended tickets and the favourites baseline
// against the finishing places and the payouts of its results, and what a set of races adds up to.
#include "analysis/backtest/groups.h"
#include "platform/filetable.h"

#include <QString>

#include <array>
#include <optional>

namespace ts::standard {
class Times;
}

namespace ts::backtest {

inline constexpr int Stake = 100; // yen a ticket; the results file pays per 100 yen

// The marks in the board's order, then the runners without one.
enum Mark { Honmei, Taikou, Tanana, Renka, Batsu, NoMark, MarkCount };
// "◎", "○", "▲", "△", "Ｘ", "" as the prediction writes them.
const QString& markText(Mark m);

struct MarkCounts {
    int runners = 0, wins = 0, top2 = 0, top3 = 0;
    long long winPayback = 0; // yen: what a win ticket on each of the runners paid back
};

struct TicketCounts {
    int tickets = 0, hits = 0;
    long long stake = 0, payback = 0; // yen
};

// The counts of a set of races: all of them, one group of a breakdown, or one race.
struct Figures {
    int days = 0;  // race days with at least one race counted here
    int races = 0; // races counted
    std::array<MarkCounts, MarkCount> marks{};
    TicketCounts win, quinella;                   // the recommended tickets
    TicketCounts favouriteWin, favouriteQuinella; // popularity 1, and 1 with 2
    // Races counted whose results hold no quinella payout (days imported without a payouts file):
    // they count for the marks and the win tickets, and buy no quinella.
    int noQuinellaPool = 0;
};

// The figures of `race` added into `into` (days apart: they are counted by whoever knows the days).
void add(Figures& into, const Figures& race);

enum class Why {
    NoResultsRecord, // the results file holds no record for the race
    FieldSize,       // the card's number of runners holds no number
    Payouts,         // a win or quinella entry whose numbers or amount hold no number
    Places,          // a finishing place of the field holds no number (or the record ends before it)
    OutsideField,    // a finishing place, or a horse the win or quinella pays, beyond the field size
    CardRecord,      // the card file ends before the race's entries (cut short or empty)
    HorseRecords,    // the horse file ends before the records of the race's runners
    DayFiles,        // the whole day: its card or horse file cannot be opened
    NoDate,          // the whole day: no results record gives a date, and a date range was asked for
    NoRaces,         // the whole day: neither its card nor its results file holds a race
};
QString whyText(Why why);

struct Skipped {
    QString day;  // the card file's name, as the race command takes it
    int race = 0; // 0: the whole day
    Why why;
};

struct Filter {
    std::optional<int> from, to; // era::dateKey values, both inclusive
    QString course;              // racecourse name ("東京"); empty for every course
    // Only the races of one group of a breakdown (its order, as groupOf gives it).
    std::optional<int> surface, distance, raceClass;
    // Days before this dateKey and days from it on are counted apart as well; a day without a date
    // is then left out, as it is from a date range.
    std::optional<int> split;
    // The standard-time file the prediction reads; empty: the data root's.
    QString standardTimes;
};

// One counted race, as it is counted.
struct RaceOutcome {
    QString day; // the card file's name
    int race = 0;
    RaceTraits traits;
    Figures figures; // of this race alone
};

enum class Outcome { Counted, FilteredOut };

// Reads race `race` of the day open in `files` (dated `date`, 0 for none) into `traits` and, when
// it passes the filter's race groups, counts it into `one`; the reason when it cannot be read.
// `times` are those of the standard-time file open in `files`.
std::optional<Why> countRace(const FileTable& files, const standard::Times& times, int race, const Filter& filter,
                             int date, RaceTraits& traits, Figures& one, Outcome& outcome);

} // namespace ts::backtest

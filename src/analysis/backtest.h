#pragma once
// The prediction checked against the filed results: for every filed race day with a results file,
// every race is loaded as the runner board loads it, and its marks, its recommended tickets and a
// favourites baseline are counted against the finishing places and the payouts.
#include "datastore/openday.h"
#include "platform/filetable.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace ts::backtest {

inline constexpr int Stake = 100; // yen a ticket; the results file pays per 100 yen

// The marks in the board's order, then the runners without one.
enum Mark { Honmei, Taikou, Tanana, Renka, Batsu, NoMark, MarkCount };
// "◎", "○", "▲", "△", "Ｘ", "" as the prediction writes them.
const QString& markText(Mark m);

struct MarkCounts {
    int runners = 0, wins = 0, top2 = 0, top3 = 0;
};

struct TicketCounts {
    int tickets = 0, hits = 0;
    long long stake = 0, payback = 0; // yen
};

enum class Why {
    NoResultsRecord, // the results file holds no record for the race
    FieldSize,       // the card's number of runners holds no number
    Payouts,         // a win or quinella entry whose numbers or amount hold no number
    Places,          // a finishing place of the field holds no number (or the record ends before it)
    DayFiles,        // the whole day: its card or horse file cannot be opened
    NoDate,          // the whole day: no results record gives a date, and a date range was asked for
};
QString whyText(Why why);

struct Skipped {
    QString day; // the card file's name, as the race command takes it
    int race = 0; // 0: the whole day
    Why why;
};

struct Report {
    int days = 0;  // filed days with a results file that passed the filter
    int races = 0; // races counted
    std::vector<Skipped> skipped;
    std::array<MarkCounts, MarkCount> marks{};
    TicketCounts win, quinella;                  // the recommended tickets
    TicketCounts favouriteWin, favouriteQuinella; // popularity 1, and 1 with 2
};

// A date "yymmdd" as a number that orders across the century (years 50 to 99 are 19xx): "960921"
// is 19960921. None for anything but six digits of a real date.
std::optional<int> dateKey(const QString& yymmdd);

struct Filter {
    std::optional<int> from, to; // dateKey values, both inclusive
    QString course;              // racecourse name ("東京"); empty for every course
};

// Runs over every filed card file under the data root in name order, opening the reference files
// and then each day into `files`, as choosing the day in the selection window does; closes them all
// at the end. Anything but Opened: a reference file is missing and `report` stays empty.
openday::ReferenceResult run(FileTable& files, const Filter& filter, Report& report);

} // namespace ts::backtest

#pragma once
// The prediction checked against the filed results: for every filed race day with a results file,
// in date order, every race is predicted as the runner board predicts it, and its marks, its
// recommended tickets and a favourites baseline are counted against the finishing places and the
// payouts, in all and by group of a breakdown. Days are read one at a time and nothing of a day is
// kept once it is counted, so a run over years of days needs no more memory than one over a week.
#include "datastore/openday.h"
#include "platform/filetable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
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

// The counts of a set of races: all of them, one group of a breakdown, or one race.
struct Figures {
    int days = 0;  // race days with at least one race counted here
    int races = 0; // races counted
    std::array<MarkCounts, MarkCount> marks{};
    TicketCounts win, quinella;                   // the recommended tickets
    TicketCounts favouriteWin, favouriteQuinella; // popularity 1, and 1 with 2
};

enum class Why {
    NoResultsRecord, // the results file holds no record for the race
    FieldSize,       // the card's number of runners holds no number
    Payouts,         // a win or quinella entry whose numbers or amount hold no number
    Places,          // a finishing place of the field holds no number (or the record ends before it)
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

// How races are grouped in a breakdown.
enum class Key { Course, Surface, Distance, Class, Runners, Going, Month, Year };
inline constexpr std::array<Key, 8> Keys = {Key::Course, Key::Surface, Key::Distance, Key::Class,
                                            Key::Runners, Key::Going,   Key::Month,    Key::Year};
// "course", "surface", "distance", "class", "runners", "going", "month", "year".
QString keyName(Key key);
std::optional<Key> keyNamed(const QString& name);

// What a race is, as the breakdowns and the filters see it.
struct RaceTraits {
    int date = 0;          // dateKey of the day; 0 when its results give none
    QString courseCode;    // "05"
    QString track;         // "11" to "24" flat, anything else a steeplechase
    int distance = 0;      // metres; 0 when the field holds no number
    QString category, classCode; // the class field the category selects ("" when none)
    int runners = 0;
    QString going;         // "1" to "4"; anything else unknown
};

// One group of a breakdown: where it stands among the groups of its key, and its label.
struct GroupOf {
    int order = 0;
    QString label;
    bool operator==(const GroupOf&) const = default;
};
// The group of the race under `key`. Every race falls in exactly one group:
//   course   the racecourse name (東京; 他場 for an unknown code), in code order;
//   surface  芝, ダート, 障害 (any track code but turf and dirt);
//   distance 1000-1300m, 1301-1899m, 1900-2100m, 2101-2700m, 2701m- (不明: no number);
//   class    新馬, 未出走, 未勝利, 500万以下, 900万以下, 1500万以下, オープン, 障害, その他;
//   runners  -8頭, 9-12頭, 13-16頭, 17-18頭;
//   going    良, 稍重, 重, 不良, 不明;
//   month    1月 ... 12月, year 1996 ...: of the day's date (不明 without one).
GroupOf groupOf(Key key, const RaceTraits& race);
// Every group `key` can give, in order (year: none, it is open-ended).
std::vector<GroupOf> groupsOf(Key key);

struct Group {
    GroupOf key;
    Figures figures;
};

struct Report {
    Figures total;
    std::vector<Skipped> skipped;
    std::vector<Group> groups; // of the breakdown asked for, in group order; only groups with races
};

// The date of a day's results file (results::dayDate). None when the file does not open or no
// record holds one.
std::optional<int> dayDate(const QString& resultsPath);

struct Filter {
    std::optional<int> from, to; // era::dateKey values, both inclusive
    QString course;              // racecourse name ("東京"); empty for every course
    // Only the races of one group of a breakdown (its order, as groupOf gives it).
    std::optional<int> surface, distance, raceClass;
};

// One counted race, as it is counted.
struct RaceOutcome {
    QString day; // the card file's name
    int race = 0;
    RaceTraits traits;
    Figures figures; // of this race alone
};

struct Options {
    Filter filter;
    std::optional<Key> by; // the breakdown; none: the total only
    // Called for every counted race, day by day in date order (days without a date last), the
    // races of a day in order: what a chart of the return race by race needs.
    std::function<void(const RaceOutcome&)> onRace;
    // Called before each day with the days done and the days to look at; returning false stops
    // the run, which then reports what it counted so far.
    std::function<bool(int done, int total)> onDay;
};

// The figures of `race` added into `into` (days apart: they are counted by whoever knows the days).
void add(Figures& into, const Figures& race);

// A run's tables as the command line prints them and the backtest window shows them: the headings,
// then one row of cells a line, the first cell naming the row.
struct Table {
    QStringList headings;
    std::vector<QStringList> rows;
};
// "バックテスト  24日  284レース  対象外 0": the days and races counted and the races left out.
QString summaryText(const Report& report);
// One row per mark, then the runners without one (無印): runners, first, first two, first three.
Table marksTable(const Figures& f);
// The recommended win and quinella tickets, then the favourite baseline: tickets, hits, stake, return.
Table ticketsTable(const Figures& f);
// One row per group of the report's breakdown, then 合計: races, ◎ win and top-3 rates, return rates.
Table breakdownTable(const Report& report);
// A share as a percentage with one decimal ("13.5%"); "-" when there is nothing to share.
QString rateText(long long part, long long whole);

// Runs over every filed card file under the data root, opening the reference files and then each
// day into `files`, as choosing the day in the selection window does; closes them all at the end.
// Anything but Opened: a reference file is missing and `report` stays empty.
openday::ReferenceResult run(FileTable& files, const Options& options, Report& report);

} // namespace ts::backtest

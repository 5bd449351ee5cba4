#pragma once
// The race days of a backtest: their dates, which of them are counted, and the workers that count
// them ahead of the thread that adds them up.
#include "analysis/backtest/count.h"
#include "datastore/openday.h"
#include "platform/datatree.h"
#include "platform/parallel.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ts::backtest {

// The date of a day's results file (results::dayDate, an era::dateKey). None when the file does
// not open or no record holds one.
std::optional<int> dayDate(const QString& resultsPath);

// A filed day that has a results file: its card file, that file's name ("96東京41.dat") and the
// results file.
struct FiledDay {
    QString card, name, results;
};

// What `look` (std::optional<T>(const FiledDay&)) makes of every filed day with a readable results
// file, in the order of openday::filedCardFiles, leaving out those it gives none for. The days are
// looked at on a few threads (forEachIndex); `look` must be safe to run on several at once.
// *unreadable gets "path (reason)" for each folder or results file of the tree there but unreadable.
template <typename T, typename Look>
std::vector<T> lookAtDays(QStringList* unreadable, Look look)
{
    const QStringList cards = openday::filedCardFiles(unreadable);
    struct Looked {
        std::optional<T> day;
        QString unreadable;
    };
    std::vector<Looked> looked(std::size_t(cards.size()));
    forEachIndex(cards.size(), treeThreads(), 64, [&](long long i) {
        FiledDay d{cards[i], QFileInfo(cards[i]).fileName(), {}};
        d.results = root::seiseki() + openday::resultsFileName(d.name);
        if (!QFileInfo(d.results).isFile())
            return;
        if (const QString why = fs::unreadable(d.results); !why.isEmpty())
            looked[std::size_t(i)].unreadable = d.results + u" (" + why + u')';
        else
            looked[std::size_t(i)].day = look(d);
    });
    std::vector<T> days;
    for (Looked& l : looked) {
        if (!l.unreadable.isEmpty() && unreadable)
            *unreadable << l.unreadable;
        if (l.day)
            days.push_back(std::move(*l.day));
    }
    return days;
}

struct DayRef {
    QString path, name;
    int date = 0; // 0: none
};

// The filed days with results at the racecourse asked for, in date order, the undated last.
// *unreadable gets "path (reason)" for each folder or file of the tree there but unreadable.
std::vector<DayRef> daysToCount(const Filter& filter, QStringList* unreadable = nullptr);

// What one day gives: its races as counted, and what was left out.
struct DayCount {
    std::vector<Skipped> skipped;
    std::vector<RaceOutcome> races;
};

// Opens `day` into `files` (the reference files open already, `times` those of its standard-time
// file) and counts every race it announces.
DayCount countDay(FileTable& files, const standard::Times& times, const DayRef& day, const Filter& filter);

// The days to count, found, dated and counted at once: up to eight workers count each day as soon as
// it is dated, before the order of all of them is known, and then on in date order, ahead of the
// caller's thread, which takes them in that order to do all the adding up and calling back. Each
// worker has its own open files. Until the days are in order at most `Found` of them are counted,
// and after that a worker keeps at most `Ahead` days of the others' work waiting, so memory stays
// that of a bounded number of days.
class DayQueue {
public:
    static constexpr int Found = 2048;
    static constexpr int Ahead = 256;

    // Returns once the days are found and in order (daysToCount's); their counting has begun.
    DayQueue(const Filter& filter, QStringList* unreadable);
    ~DayQueue();
    DayQueue(const DayQueue&) = delete;
    DayQueue& operator=(const DayQueue&) = delete;
    const std::vector<DayRef>& days() const { return m_days; }
    // The count of day d of days(), once it is there; days must be taken in order.
    DayCount take(int d);

private:
    enum class State { Waiting, Counting, Counted, Taken };
    struct Day {
        DayRef day;
        State state = State::Waiting;
        std::optional<DayCount> count;
    };
    int found(const DayRef& day); // gives the day's slot
    int nextSlot();               // the slot a worker counts next, or -1
    void work();

    const Filter& m_filter;
    std::vector<DayRef> m_days; // in date order, once found
    std::mutex m_mutex;
    // Each wakes only who can go on: the caller when the day it takes next is there, a worker when a
    // day is found or taken and one more may be counted.
    std::condition_variable m_ready, m_room;
    std::deque<Day> m_slots;  // in the order found
    std::vector<int> m_order; // the slots of m_days, once in order
    bool m_inOrder = false, m_stop = false;
    int m_nextFound = 0; // until in order: the next slot found to count
    int m_next = 0;      // once in order: the first day of m_order that may wait to be counted
    int m_taken = 0;
    std::vector<std::thread> m_workers;
};

} // namespace ts::backtest

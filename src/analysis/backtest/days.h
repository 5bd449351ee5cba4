#pragma once
// The race days of a backtest: their dates, which of them are counted, and the workers that count
// them ahead of the thread that adds them up.
#include "analysis/backtest/count.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ts::backtest {

// The date of a day's results file (results::dayDate, an era::dateKey). None when the file does
// not open or no record holds one.
std::optional<int> dayDate(const QString& resultsPath);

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

// Opens `day` into `files` (the reference files open already) and counts every race it announces.
DayCount countDay(FileTable& files, const DayRef& day, const Filter& filter);

// Days are counted by up to eight workers, each with its own open files, and taken up in date order by
// the caller's thread, which does all the adding up and calls back. A worker keeps at most
// `Ahead` days of the others' work waiting, so memory stays that of a few days.
class DayQueue {
public:
    static constexpr int Ahead = 32;

    DayQueue(const std::vector<DayRef>& days, const Filter& filter);
    ~DayQueue();
    DayQueue(const DayQueue&) = delete;
    DayQueue& operator=(const DayQueue&) = delete;
    // The count of day d, once it is there; days must be taken in order.
    DayCount take(int d);

private:
    void work();

    const std::vector<DayRef>& m_days;
    const Filter& m_filter;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<DayCount>> m_done;
    int m_next = 0, m_taken = 0;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

} // namespace ts::backtest

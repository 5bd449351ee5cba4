#include "analysis/backtest/days.h"

#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "datastore/standardtime.h"
#include "datastore/racecourse.h"
#include "datastore/results.h"
#include "platform/datatree.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace ts::backtest {

std::optional<int> dayDate(const QString& resultsPath)
{
    // Nearly always the first record holds the date: the file is read whole only when the first
    // few give none. Records wholly within the start read are those of the whole file.
    constexpr qint64 Start = 4 * results::RecordSize;
    RecordFile f;
    if (!f.openStart(resultsPath, Start))
        return std::nullopt;
    if (const auto date = results::dayDate(&f); date || f.size() < Start || !f.open(resultsPath))
        return date;
    return results::dayDate(&f);
}

namespace {

// Races the day's files announce: the records the card file begins, or the results file does.
int announcedRaces(const RecordFile& card, const RecordFile* res)
{
    auto records = [](qint64 size, int recordSize) { return int(std::min<qint64>(card::MaxRaces, (size + recordSize - 1) / recordSize)); };
    return std::max(records(card.size(), card::RecordSize), res ? records(res->size(), results::RecordSize) : 0);
}

// The day's racecourse as the board names it: from the code of the card's first record.
QString dayCourse(const QString& cardPath)
{
    RecordFile f;
    f.open(cardPath);
    return racecourseName(f.text(card::Course, card::raceBase(1)));
}

} // namespace

namespace {

struct DatedDay {
    DayRef day;
    int slot = 0;
};

// The days to count, in date order, the undated last; `dated(day)` is called (on several threads at
// once) for each as soon as it is dated, and its value kept with the day.
template <typename Dated>
std::vector<DatedDay> datedDays(const Filter& filter, QStringList* unreadable, Dated dated)
{
    std::vector<DatedDay> days = lookAtDays<DatedDay>(unreadable, [&](const FiledDay& d) -> std::optional<DatedDay> {
        if (!filter.course.isEmpty() && dayCourse(d.card) != filter.course)
            return std::nullopt;
        DatedDay day{{d.card, d.name, dayDate(d.results).value_or(0)}, 0};
        day.slot = dated(day.day);
        return day;
    });
    std::stable_sort(days.begin(), days.end(), [](const DatedDay& a, const DatedDay& b) {
        return (a.day.date == 0 ? INT_MAX : a.day.date) < (b.day.date == 0 ? INT_MAX : b.day.date);
    });
    return days;
}

} // namespace

std::vector<DayRef> daysToCount(const Filter& filter, QStringList* unreadable)
{
    std::vector<DayRef> days;
    for (DatedDay& d : datedDays(filter, unreadable, [](const DayRef&) { return 0; }))
        days.push_back(std::move(d.day));
    return days;
}

DayCount countDay(FileTable& files, const standard::Times& times, const DayRef& day, const Filter& filter)
{
    DayCount out;
    if (filter.from || filter.to || filter.split) {
        if (day.date == 0) {
            out.skipped.push_back({day.name, 0, Why::NoDate});
            return out;
        }
        if ((filter.from && day.date < *filter.from) || (filter.to && day.date > *filter.to))
            return out;
    }
    if (openday::openDay(files, QFileInfo(day.path).absolutePath() + u'/', day.name) != openday::DayResult::Opened) {
        out.skipped.push_back({day.name, 0, Why::DayFiles});
        return out;
    }
    const int announced = announcedRaces(files.at(CardFileNo), files.file(ResultsFileNo));
    if (announced == 0)
        out.skipped.push_back({day.name, 0, Why::NoRaces});
    out.races.reserve(std::size_t(announced));
    for (int r = 1; r <= announced; ++r) {
        RaceOutcome race{day.name, r, {}, {}};
        Outcome outcome = Outcome::FilteredOut;
        if (const auto why = countRace(files, times, r, filter, day.date, race.traits, race.figures, outcome))
            out.skipped.push_back({day.name, r, *why});
        else if (outcome == Outcome::Counted)
            out.races.push_back(std::move(race));
    }
    return out;
}

DayQueue::DayQueue(const Filter& filter, QStringList* unreadable)
    : m_filter(filter)
{
    for (int w = 0; w < treeThreads(); ++w)
        m_workers.emplace_back([this] { work(); });
    std::vector<DatedDay> days = datedDays(filter, unreadable, [this](const DayRef& day) { return found(day); });
    m_days.reserve(days.size());
    m_order.reserve(days.size());
    for (DatedDay& d : days) {
        m_days.push_back(std::move(d.day));
        m_order.push_back(d.slot);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_inOrder = true;
    }
    m_room.notify_all();
}

DayQueue::~DayQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_room.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

int DayQueue::found(const DayRef& day)
{
    int slot;
    {
        const std::lock_guard lock(m_mutex);
        slot = int(m_slots.size());
        m_slots.push_back({day});
    }
    m_room.notify_one();
    return slot;
}

int DayQueue::nextSlot()
{
    if (!m_inOrder)
        return m_nextFound < int(m_slots.size()) && m_nextFound < Found ? m_nextFound++ : -1;
    while (m_next < int(m_order.size()) && m_slots[std::size_t(m_order[std::size_t(m_next)])].state != State::Waiting)
        ++m_next;
    return m_next < int(m_order.size()) && m_next < m_taken + Ahead ? m_order[std::size_t(m_next++)] : -1;
}

DayCount DayQueue::take(int d)
{
    std::unique_lock lock(m_mutex);
    Day& day = m_slots[std::size_t(m_order[std::size_t(d)])];
    m_ready.wait(lock, [&] { return day.state == State::Counted; });
    DayCount out = std::move(*day.count);
    day.count.reset();
    day.state = State::Taken;
    m_taken = d + 1;
    lock.unlock();
    m_room.notify_one(); // one more day may be counted ahead
    return out;
}

void DayQueue::work()
{
    ownFileTable();
    FileTable files;
    const bool opened = openday::openReferenceFiles(files, m_filter.standardTimes) == openday::ReferenceResult::Opened;
    const standard::Times times(files.at(StandardTimeFileNo));
    for (;;) {
        int slot = -1;
        DayRef day;
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [&] {
                return m_stop || (slot = nextSlot()) >= 0 || (m_inOrder && m_next >= int(m_order.size()));
            });
            if (m_stop || slot < 0)
                break;
            m_slots[std::size_t(slot)].state = State::Counting;
            day = m_slots[std::size_t(slot)].day;
        }
        DayCount count;
        if (opened)
            count = countDay(files, times, day, m_filter);
        else // the reference files went away since the run began
            count.skipped.push_back({day.name, 0, Why::DayFiles});
        bool awaited;
        {
            const std::lock_guard lock(m_mutex);
            Day& counted = m_slots[std::size_t(slot)];
            counted.count = std::move(count);
            counted.state = State::Counted;
            awaited = m_inOrder && m_taken < int(m_order.size()) && m_order[std::size_t(m_taken)] == slot;
        }
        if (awaited)
            m_ready.notify_one();
    }
    files.closeAll();
}

} // namespace ts::backtest

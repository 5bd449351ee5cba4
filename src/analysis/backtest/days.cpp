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
    RecordFile f;
    if (!f.open(resultsPath))
        return std::nullopt;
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

std::vector<DayRef> daysToCount(const Filter& filter, QStringList* unreadable)
{
    std::vector<DayRef> days = lookAtDays<DayRef>(unreadable, [&](const FiledDay& d) -> std::optional<DayRef> {
        if (!filter.course.isEmpty() && dayCourse(d.card) != filter.course)
            return std::nullopt;
        return DayRef{d.card, d.name, dayDate(d.results).value_or(0)};
    });
    std::stable_sort(days.begin(), days.end(), [](const DayRef& a, const DayRef& b) {
        return (a.date == 0 ? INT_MAX : a.date) < (b.date == 0 ? INT_MAX : b.date);
    });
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

DayQueue::DayQueue(const std::vector<DayRef>& days, const Filter& filter)
    : m_days(days), m_filter(filter), m_done(days.size())
{
    const int workers = treeThreads();
    for (int w = 0; w < std::min<int>(workers, int(days.size())); ++w)
        m_workers.emplace_back([this] { work(); });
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

DayCount DayQueue::take(int d)
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [&] { return m_done[std::size_t(d)].has_value(); });
    DayCount out = std::move(*m_done[std::size_t(d)]);
    m_done[std::size_t(d)].reset();
    m_taken = d + 1;
    lock.unlock();
    m_room.notify_one(); // one more day may be counted ahead
    return out;
}

void DayQueue::work()
{
    FileTable files;
    const bool opened = openday::openReferenceFiles(files, m_filter.standardTimes) == openday::ReferenceResult::Opened;
    const standard::Times times(files.at(StandardTimeFileNo));
    for (;;) {
        int d;
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [&] { return m_stop || m_next >= int(m_days.size()) || m_next < m_taken + Ahead; });
            if (m_stop || m_next >= int(m_days.size()))
                break;
            d = m_next++;
        }
        DayCount count;
        if (opened)
            count = countDay(files, times, m_days[std::size_t(d)], m_filter);
        else // the reference files went away since the run began
            count.skipped.push_back({m_days[std::size_t(d)].name, 0, Why::DayFiles});
        bool awaited;
        {
            const std::lock_guard lock(m_mutex);
            m_done[std::size_t(d)] = std::move(count);
            awaited = d == m_taken; // the day the caller takes next
        }
        if (awaited)
            m_ready.notify_one();
    }
    files.closeAll();
}

} // namespace ts::backtest

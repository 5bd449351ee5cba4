#include "csv/in/runnerwriter.h"

namespace ts::csvin {

namespace {

// Runners queued at most: enough to ride over the caller's slower rows, a few MB.
constexpr std::size_t MaxQueued = 2048;
// The writing thread is woken once this many are queued (or on settle()), not for each: with few
// processors a wake-up for every runner costs more than writing it.
constexpr std::size_t WakeAt = 256;

} // namespace

RunnerWriter::RunnerWriter(RunStore& store) : m_store(store), m_thread([this] { write(); }) {}

RunnerWriter::~RunnerWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool RunnerWriter::put(const RunnerRow& row)
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_queue.rows.size() < MaxQueued || m_failed; });
    if (m_failed)
        return false;
    m_queue.texts.insert(m_queue.texts.end(), row.texts.begin(), row.texts.end());
    m_queue.rows.emplace_back(row.values, m_queue.texts.size());
    const bool wake = m_queue.rows.size() == WakeAt;
    lock.unlock();
    if (wake)
        m_wake.notify_one();
    return true;
}

bool RunnerWriter::settle()
{
    m_wake.notify_one(); // for the runners short of WakeAt
    std::unique_lock lock(m_mutex);
    // After a failure the queue is empty too: the runners after it are dropped with the transaction.
    m_done.wait(lock, [&] { return m_queue.rows.empty() && !m_writing; });
    return !m_failed;
}

bool RunnerWriter::changed(const QString& raceId) const { return m_changed.contains(raceId.toUtf8()); }

void RunnerWriter::write()
{
    Queue taken;
    QByteArrayView last; // the race of the runner that changed last: a race's runners come together
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_writing = false;
            m_done.notify_all();
            m_wake.wait(lock, [&] { return m_stop || (!m_queue.rows.empty() && !m_failed); });
            if (m_stop)
                return;
            std::swap(taken, m_queue);
            m_writing = true;
        }
        m_done.notify_all(); // room in the queue
        bool failed = false;
        std::size_t start = 0;
        for (const auto& [values, end] : taken.rows) {
            const QByteArrayView texts(taken.texts.data() + start, qsizetype(end - start));
            start = end;
            bool changed = false;
            if (!m_store.putRunner(texts, values, &changed)) {
                failed = true;
                break;
            }
            const QByteArrayView raceId = texts.first(values[0]);
            if (changed && raceId != last)
                last = *m_changed.insert(raceId.toByteArray()).first;
        }
        taken.texts.clear();
        taken.rows.clear();
        if (failed) {
            const std::lock_guard lock(m_mutex);
            m_failed = true;
            m_queue.texts.clear();
            m_queue.rows.clear();
        }
    }
}

} // namespace ts::csvin

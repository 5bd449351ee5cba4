#pragma once
// Runners written to the run store on a thread of their own, in the order given, while the import
// goes on merging the rows that follow: stepping the store's one connection is the slowest part of
// reading. Nothing else may use the store while runners are queued: settle() waits for them.
#include "csv/in/runstore.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace ts::csvin {

class RunnerWriter {
public:
    explicit RunnerWriter(RunStore& store);
    ~RunnerWriter(); // runners still queued are dropped: the caller gave up
    RunnerWriter(const RunnerWriter&) = delete;
    RunnerWriter& operator=(const RunnerWriter&) = delete;

    // Queues the runner; false once writing one failed (the store's error() says why).
    bool put(const RunnerRow& row);
    // Waits until every runner queued is written; false when one failed.
    bool settle();
    // Whether writing a runner changed the stored rows of the race. After settle().
    bool changed(const QString& raceId) const;

private:
    void write();

    RunStore& m_store;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    // Runners queued: their texts one after another in one buffer, taken whole by the writing
    // thread and handed back empty, so that queueing a runner allocates and frees nothing.
    struct Queue {
        std::vector<char> texts;
        std::vector<std::pair<RunnerRow::Values, std::size_t>> rows; // values, end in texts
    };
    Queue m_queue;
    bool m_writing = false, m_stop = false, m_failed = false;
    std::unordered_set<QByteArray> m_changed; // race ids, UTF-8
    std::thread m_thread;
};

} // namespace ts::csvin

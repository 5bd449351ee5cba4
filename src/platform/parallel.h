#pragma once
// Work over a list shared by a few threads: looking at thousands of files of the tree, whose time is
// the file system's, file by file.
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace ts {

// The processors this process may run on (those of its affinity, as a container or taskset sets it).
inline int processors() { return std::max(1, QThread::idealThreadCount()); }
// The threads a pass over the tree's files uses at most: the processors, up to eight (more only wait
// on each other's opening of files).
inline int treeThreads() { return std::min(processors(), 8); }

// Gives the calling thread a table of file descriptors of its own, for a worker that opens and
// closes thousands of files: in one shared table every open and close takes the same lock, and
// eight such threads spend much of their time waiting on it. A descriptor the thread opens from
// then on means nothing to the others, so it must close every file it opens.
// ThreadSanitizer follows descriptors by their numbers across the process and would take the same
// number in two tables for one file: under it the threads keep sharing the table.
inline void ownFileTable()
{
#if defined(__linux__) && !defined(__SANITIZE_THREAD__)
    ::unshare(CLONE_FILES); // on failure the thread shares the table as before
#endif
}

// Calls work(i) once for every i from 0 to count - 1, on the calling thread and up to threads - 1
// more, in no fixed order; a thread is started only for each `perThread` indices, so a short list
// costs none. `work` must be safe to run on several threads at once, and close every file it opens
// (the threads started have tables of their own: ownFileTable).
template <typename Work>
void forEachIndex(long long count, int threads, long long perThread, Work work)
{
    std::atomic<long long> next = 0;
    const auto run = [&] {
        for (long long i; (i = next++) < count;)
            work(i);
    };
    std::vector<std::thread> pool;
    for (int w = 1; w < threads && w * perThread < count; ++w)
        pool.emplace_back([&] {
            ownFileTable();
            run();
        });
    run();
    for (std::thread& t : pool)
        t.join();
}

} // namespace ts

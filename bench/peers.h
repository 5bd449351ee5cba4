#pragma once
// What the benchmarks measure TurfScan against, run in the same process tree so that a ratio is of
// one machine at one load: another program as a child (its wall and processor time, its peak
// memory), and plain reading of files with a few threads.
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

extern char** environ;

namespace ts::bench {

inline double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// This process's own figures so far: user and system time of all its threads, and its peak memory.
inline double ownCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}
inline long ownPeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Usage {
    double wall = 0, cpu = 0; // seconds
    long peakMb = 0;
    int exit = -1;            // -1 when it could not be started or did not end normally
};

// Runs `program` with `args`, its output to /dev/null unless `output` is given.
inline Usage runChild(const QString& program, const QStringList& args, const QString& output = QStringLiteral("/dev/null"))
{
    std::vector<QByteArray> bytes{program.toLocal8Bit()};
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = output.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Usage u;
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return u;
    // The child's peak from its own status while it runs, looked at every 20 ms: the rusage of a
    // child started by vfork (or fork) counts the memory the parent had when it started.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    const auto peak = [&] {
        if (!status.isOpen() && !status.open(QIODevice::ReadOnly))
            return;
        status.seek(0);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                u.peakMb = std::max(u.peakMb, line.mid(6).trimmed().split(' ').value(0).toLong() / 1024);
    };
    int exitStatus = 0;
    rusage r{};
    pid_t done = 0;
    while ((done = wait4(pid, &exitStatus, WNOHANG, &r)) == 0) {
        peak();
        usleep(20000);
    }
    u.wall = double(t.nsecsElapsed()) / 1e9;
    if (done != pid)
        return u;
    u.cpu = seconds(r.ru_utime) + seconds(r.ru_stime);
    u.exit = WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : -1;
    return u;
}

// The files under `folders`, recursively.
inline QStringList filesUnder(const QStringList& folders)
{
    QStringList out;
    for (const QString& f : folders)
        for (QDirIterator it(f, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            out << it.next();
    return out;
}

// Reads every file through with `threads` readers; the bytes read.
inline qint64 readAll(const QStringList& files, int threads)
{
    std::atomic<qsizetype> next = 0;
    std::atomic<qint64> total = 0;
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&] {
            std::vector<char> buffer(1 << 20);
            for (qsizetype i; (i = next++) < files.size();) {
                QFile f(files[i]);
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                for (qint64 n; (n = f.read(buffer.data(), qint64(buffer.size()))) > 0;)
                    total += n;
            }
        });
    for (std::thread& t : pool)
        t.join();
    return total;
}

// Python with Debian's pandas, or empty when there is none.
inline QString pandasPython()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    const Usage probe = runChild(python, {QStringLiteral("-c"), QStringLiteral("import pandas")});
    return probe.exit == 0 ? python : QString();
}

} // namespace ts::bench

#pragma once
// One writer at a time per data root: everything that writes the data tree or a store in it holds
// an exclusive advisory lock (flock) on the lock file in the root for its whole run. Readers take
// none. The lock goes with the process, so a killed writer never leaves the root locked.
#include <QString>

#include <functional>

namespace ts {

inline const char* const WriterLockName = ".turfscan.lock";

class WriterLock {
public:
    WriterLock() = default;
    ~WriterLock();
    WriterLock(WriterLock&& other) noexcept;
    WriterLock& operator=(WriterLock&& other) noexcept;
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // Takes the lock of the data root `rootDir`. `waiting`, when given, is called once if another
    // writer holds the lock and the call then waits for it; without it the call fails at once.
    // `what` names this writer in the lock file ("turfscan-cli import"), so a refused writer can
    // say what holds the root.
    static WriterLock acquire(const QString& rootDir, const QString& what,
                              const std::function<void()>& waiting = {});

    bool held() const { return m_fd >= 0; }
    // Why the lock was not taken: the holder's name and process, or the system's reason.
    QString error() const { return m_error; }
    // True when it was not taken because another writer holds it (error() then names that writer).
    bool busy() const { return m_busy; }
    QString rootDir() const { return m_root; }

private:
    int m_fd = -1;
    QString m_error;
    bool m_busy = false;
    QString m_root;
};

// How every writer of the data tree begins (turfscan-cli import and init, the two unpacking windows,
// and any writer added later): before its first write it takes the lock of the current data root
// (root::dir()) with this, and holds the returned lock until its last write. With `waiting` the call
// waits for another writer to finish (calling `waiting` once first); without, it refuses at once.
WriterLock lockDataRoot(const QString& what, const std::function<void()>& waiting = {});
// What a writer that did not get the lock tells the user: which writer holds its data root, or why
// the lock file could not be used.
QString lockRefusal(const WriterLock& lock);
// The line a waiting writer of the command line shows.
inline const char* const WaitingForWriterText = "別の取り込みが終わるのを待っています";

} // namespace ts

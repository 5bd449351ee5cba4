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

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace ts

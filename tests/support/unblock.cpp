/*
 * Runs the call on a second thread while a Qt message handler gathers warnings into the result.
 * The mutex guards the shared list pointer, since messages may come from either thread.
 */
#include "support/unblock.h"

#include <QFile>
#include <QMutex>

#include <fcntl.h>
#include <future>
#include <unistd.h>

namespace ts::fixture {

namespace {
QMutex warningsLock;
QStringList* collected = nullptr;

void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    const QMutexLocker lock(&warningsLock);
    if (collected)
        collected->append(text);
}
} // namespace

Unblocked runUnblocked(const std::function<void()>& call, const QStringList& fifos)
{
    Unblocked out;
    {
        const QMutexLocker lock(&warningsLock);
        collected = &out.warnings;
    }
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    auto done = std::async(std::launch::async, call);
    out.returnedByItself = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Repeated every 100 ms, because the call may open several FIFOs one after another.
    while (!out.returnedByItself && done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        for (const QString& fifo : fifos) {
            // With O_NONBLOCK this open fails at once when nobody is reading, so the helper cannot
            // hang itself.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }
    done.get();
    qInstallMessageHandler(previous);
    const QMutexLocker lock(&warningsLock);
    // Cleared before the list it points to leaves this function.
    collected = nullptr;
    return out;
}

} // namespace ts::fixture

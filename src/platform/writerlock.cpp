#include "platform/writerlock.h"

#include "platform/datatree.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ts {

namespace {
QString withSlash(const QString& d) { return d.endsWith(u'/') ? d : d + u'/'; }

// What the holder wrote into the lock file: "<pid> <what>".
QString holderOf(int fd)
{
    char buffer[256];
    const ssize_t n = pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return {};
    return QString::fromUtf8(buffer, int(n)).trimmed();
}

// The process holding the flock on the file of `fd`, as the kernel lists it in /proc/locks; 0 when
// it cannot be told.
qint64 flockHolder(int fd)
{
    struct stat st;
    QFile locks(u"/proc/locks"_s);
    if (::fstat(fd, &st) != 0 || !locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:131090 0 EOF"; waiters are listed with "->".
    const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' + QByteArray::number(quint64(st.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 6 && f[1] == "FLOCK" && f[3] == "WRITE" && f[5] == file)
            return f[4].toLongLong();
    }
    return 0;
}
} // namespace

WriterLock::~WriterLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
}

WriterLock::WriterLock(WriterLock&& other) noexcept
    : m_fd(other.m_fd), m_error(std::move(other.m_error)), m_busy(other.m_busy), m_root(std::move(other.m_root))
{
    // Without this the moved-from object's destructor would close the descriptor and release the
    // lock its new owner relies on.
    other.m_fd = -1;
}

WriterLock& WriterLock::operator=(WriterLock&& other) noexcept
{
    if (this != &other) {
        // A lock already held here is released before the other one is taken over.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_error = std::move(other.m_error);
        m_busy = other.m_busy;
        m_root = std::move(other.m_root);
        other.m_fd = -1;
    }
    return *this;
}

WriterLock WriterLock::acquire(const QString& rootDir, const QString& what, const std::function<void()>& waiting)
{
    WriterLock lock;
    lock.m_root = withSlash(rootDir);
    const QByteArray path = QFile::encodeName(withSlash(rootDir) + QString::fromLatin1(WriterLockName));
    // O_NOFOLLOW: a link planted at the lock file's name is refused, never written through.
    // 0600: another user of the machine can neither read it nor hold it to keep the owner's writers out.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        lock.m_error = QString::fromLocal8Bit(std::strerror(errno));
        return lock;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid())
        ::fchmod(fd, 0600); // made so by an earlier version

    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            lock.m_error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return lock;
        }
        // The text names the holder only when the process that wrote it holds the lock now: a program
        // of another kind holding it leaves the last writer's text there.
        QString holder = holderOf(fd);
        if (holder.section(u' ', 0, 0).toLongLong() != flockHolder(fd))
            holder.clear();
        if (!waiting) {
            lock.m_error = holder;
            lock.m_busy = true;
            ::close(fd);
            return lock;
        }
        waiting();
        int rc;
        while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            lock.m_error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return lock;
        }
    }
    const QByteArray line = QByteArray::number(qint64(getpid())) + ' ' + what.toUtf8() + '\n';
    if (ftruncate(fd, 0) == 0 && pwrite(fd, line.constData(), std::size_t(line.size()), 0) < 0) {
        // The name is only for messages; the lock holds without it.
    }
    lock.m_fd = fd;
    return lock;
}

WriterLock lockDataRoot(const QString& what, const std::function<void()>& waiting)
{
    return WriterLock::acquire(root::dir(), what, waiting);
}

QString lockRefusal(const WriterLock& lock)
{
    if (!lock.busy())
        return u"データフォルダ %1 の %2 を使えません (%3)"_s.arg(lock.rootDir(), QLatin1String(WriterLockName), lock.error());
    // The holder wrote "<pid> <what>"; a holder that had not written it yet is named by neither.
    const QString pid = lock.error().section(u' ', 0, 0);
    // From "4711 turfscan-cli import" pid is "4711" and what is "turfscan-cli import", since the
    // second section runs to the end.
    const QString what = lock.error().section(u' ', 1);
    if (what.isEmpty())
        return u"データフォルダ %1 には別のプログラムが書き込み中です。終わってからもう一度して下さい。"_s.arg(lock.rootDir());
    return u"データフォルダ %1 には %2 (プロセス %3) が書き込み中です。終わってからもう一度して下さい。"_s.arg(
        lock.rootDir(), what, pid);
}

} // namespace ts

/*
 * Carries one new file from its temporary name to its final one. Mode changes, writes and the sync
 * go straight to the descriptor of the temporary file, so errno tells the reason for a failure at
 * the step where it happens. Until commit() has placed the file, QTemporaryFile still owns it and
 * removes it on destruction, so an error path needs no cleanup of its own.
 */
#include "newfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ts::installer {
namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The mask can be read only by setting another one, so it is put back at once.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

// The temporary file lies in the target's own directory because a rename cannot cross file
// systems.
NewFile::NewFile(const QString& target, Existing existing)
    : m_target(target), m_existing(existing),
      m_temp(QFileInfo(target).absolutePath() + QStringLiteral("/.ashell-XXXXXX"))
{
}

// fchmod() ignores the umask, so it is taken off here: 0666 under a umask of 022 gives 0644.
bool NewFile::setMode(unsigned mode) { return ::fchmod(m_temp.handle(), mode_t(mode) & ~currentUmask()) == 0; }

bool NewFile::writeAt(qint64 offset, QByteArrayView data, QString* why)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t r = ::pwrite(m_temp.handle(), data.data() + done, size_t(data.size() - done), off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno and would repeat for ever, so it counts as an I/O
        // error.
        if (r <= 0) {
            *why = systemError(r < 0 ? errno : EIO);
            return false;
        }
        done += r;
    }
    m_end = std::max(m_end, offset + done);
    return true;
}

NewFile::Commit NewFile::commit(QString* why)
{
    // Synced before the rename, so the final name never stands for data that has not reached the
    // disk.
    if (::fsync(m_temp.handle()) != 0) {
        *why = systemError(errno);
        return Commit::Failed;
    }
    m_temp.close();
    const QByteArray from = QFile::encodeName(m_temp.fileName());
    const QByteArray to = QFile::encodeName(m_target);
    int r = 0;
    if (m_existing == Existing::Replace) {
        r = ::rename(from.constData(), to.constData()); // replaces a link, never its target
    } else {
        r = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (r != 0 && errno == EINVAL) { // the file system cannot rename without replacing
            r = ::link(from.constData(), to.constData());
            if (r == 0)
                ::unlink(from.constData());
        }
    }
    if (r == 0) {
        m_temp.setAutoRemove(false);
        return Commit::Placed;
    }
    if (errno == EEXIST && m_existing == Existing::Keep)
        return Commit::TargetExists;
    *why = systemError(errno);
    return Commit::Failed;
}

} // namespace ts::installer

#include "platform/newfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ts::fs {

Move createNew(const QString& target, const QByteArray& bytes)
{
    // Dangling links count as something there, as they do for the rename.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return {MoveResult::TargetExists, {}};
    QByteArray temporary = encodeName(temporaryPattern(target));
    const int fd = ::mkostemps(temporary.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return {MoveResult::Failed, QString::fromLocal8Bit(std::strerror(errno))};
    // A temporary file is private (0600); the file put in place gets the modes of any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const int err = ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    ::close(fd);
    const QString name = decodeName(temporary);
    QString error;
    if (err != 0 || !writeFile(name, bytes, &error)) {
        ::unlink(temporary.constData());
        return {MoveResult::Failed, err != 0 ? QString::fromLocal8Bit(std::strerror(err)) : error};
    }
    const Move m = moveNoReplace(name, target);
    if (m.result != MoveResult::Moved)
        ::unlink(temporary.constData());
    return m;
}

} // namespace ts::fs

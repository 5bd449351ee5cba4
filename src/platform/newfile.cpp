#include "platform/newfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ts::fs {

namespace {
// A temporary file is private (0600); the file put in place gets the modes of any new file.
bool giveUsualModes(const QString& path)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask) == 0;
}
} // namespace

Move createNew(const QString& target, const std::function<bool(const QString& temporary)>& write)
{
    // Dangling links count as something there, as they do for the rename.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return {MoveResult::TargetExists, {}};
    QTemporaryFile temporary(target + u".XXXXXX");
    if (!temporary.open())
        return {MoveResult::Failed, temporary.errorString()};
    temporary.close();
    if (!write(temporary.fileName()) || !giveUsualModes(temporary.fileName()))
        return {MoveResult::Failed, u"%1 に書き込めません"_s.arg(temporary.fileName())};
    return moveNoReplace(temporary.fileName(), target); // the temporary is removed when it stays behind
}

} // namespace ts::fs

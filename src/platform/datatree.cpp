#include "platform/datatree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ts {

namespace {
QString& rootDir()
{
    static QString dir;
    return dir;
}

QString withSlash(QString d) { return d.endsWith(u'/') ? d : d + u'/'; }
} // namespace

namespace root {

bool set(const QString& dir)
{
    const QFileInfo info(dir);
    if (!info.isDir())
        return false;
    rootDir() = withSlash(info.absoluteFilePath());
    return QDir::setCurrent(rootDir());
}

QString dir() { return rootDir(); }
QString lzh() { return dir() + u"lzh/"; }
QString kaisai() { return dir() + QString::fromUtf8("開催場/"); }
QString seiseki() { return dir() + QString::fromUtf8("成績/"); }
QString racecourse(const QString& name) { return kaisai() + name + u'/'; }
QString meeting(const QString& name, const QString& meetingNo) { return racecourse(name) + meetingNo + u'/'; }

QString resolve(const QString& path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return dir() + path;
}

} // namespace root

namespace fs {

bool folderExists(const QString& dir) { return QFileInfo(dir).isDir(); }

bool createFolder(const QString& dir) { return QDir().mkdir(dir) || folderExists(dir); }

QStringList list(const QString& dir, const QString& pattern)
{
    return QDir(dir).entryList({pattern}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

Move moveNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return {MoveResult::Moved, {}};
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // File systems without RENAME_NOREPLACE: a hard link fails on an existing target too.
        if (::link(src.constData(), dst.constData()) == 0) {
            ::unlink(src.constData());
            return {MoveResult::Moved, {}};
        }
        err = errno;
    }
    if (err == EEXIST)
        return {MoveResult::TargetExists, {}};
    return {MoveResult::Failed, QString::fromLocal8Bit(std::strerror(err))};
}

bool remove(const QString& path) { return QFile::remove(path); }
bool exists(const QString& path) { return QFileInfo::exists(path); }

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace fs
} // namespace ts

namespace ts::root {

QString choose(const QString& fromArgument)
{
    if (!fromArgument.isEmpty())
        return fromArgument;
    const QString env = qEnvironmentVariable("TURFSCAN_ROOT");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + u"/turfscan";
}

QString problem(const QString& dir)
{
    const QString abs = QFileInfo(dir).absoluteFilePath();
    if (!QFileInfo(abs).isDir())
        return QString::fromUtf8("データフォルダ %1 がありません。--root で指定して下さい。").arg(abs);
    if (!QFileInfo(abs + u"/lzh").isDir())
        return QString::fromUtf8("データフォルダ %1 に lzh フォルダがありません。").arg(abs);
    return {};
}

} // namespace ts::root

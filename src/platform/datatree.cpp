#include "platform/datatree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

using namespace Qt::StringLiterals;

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
QString kaisai() { return dir() + u"開催場/"_s; }
QString seiseki() { return dir() + u"成績/"_s; }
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

namespace {
FaultHook& faultHook()
{
    static FaultHook hook;
    return hook;
}

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The errno a test's hook asks `step` to fail with; 0 to run it.
int injected(Step step, const QString& path)
{
    const FaultHook& hook = faultHook();
    return hook ? hook(step, path) : 0;
}

bool fail(QString* error, int err)
{
    if (error)
        *error = reason(err);
    return false;
}

// fsync of a file or of a folder (which makes its entries durable).
int sync(Step step, const QString& path)
{
    if (const int err = injected(step, path))
        return err;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

QString folderOf(const QString& path)
{
    const QString dir = QFileInfo(path).absolutePath();
    return dir.isEmpty() ? u"."_s : dir;
}
} // namespace

const char* stepName(Step step)
{
    switch (step) {
    case Step::CreateFolder: return "create folder";
    case Step::SyncFolder: return "sync folder";
    case Step::SyncFile: return "sync file";
    case Step::Rename: return "rename";
    case Step::Remove: return "remove";
    case Step::Read: return "read";
    case Step::Write: return "write";
    }
    return "";
}

FaultHook setFaultHook(FaultHook hook) { return std::exchange(faultHook(), std::move(hook)); }

bool folderExists(const QString& dir) { return QFileInfo(dir).isDir(); }

bool createFolder(const QString& dir, QString* error)
{
    if (folderExists(dir))
        return true;
    if (const int err = injected(Step::CreateFolder, dir))
        return fail(error, err);
    QString path = dir;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0)
        return errno == EEXIST && folderExists(dir) ? true : fail(error, errno);
    if (const int err = sync(Step::SyncFolder, folderOf(path))) {
        ::rmdir(QFile::encodeName(path).constData()); // made, but not for sure: as if never made
        return fail(error, err);
    }
    return true;
}

QString createUniqueFolder(const QString& pattern, QString* error)
{
    if (const int err = injected(Step::CreateFolder, pattern)) {
        fail(error, err);
        return {};
    }
    QByteArray name = QFile::encodeName(pattern);
    if (!::mkdtemp(name.data())) {
        fail(error, errno);
        return {};
    }
    return QFile::decodeName(name);
}

QStringList list(const QString& dir, const QString& pattern)
{
    return QDir(dir).entryList({pattern}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

Move moveNoReplace(const QString& from, const QString& to)
{
    if (const int err = sync(Step::SyncFile, from))
        return {MoveResult::Failed, reason(err)};
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    int err = injected(Step::Rename, to);
    if (err == 0) {
        if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) != 0) {
            err = errno;
            if (err == EINVAL || err == ENOSYS) {
                // File systems without RENAME_NOREPLACE: a hard link fails on an existing target too.
                err = ::link(src.constData(), dst.constData()) == 0 ? 0 : errno;
                if (err == 0)
                    ::unlink(src.constData());
            }
        }
    }
    if (err == EEXIST)
        return {MoveResult::TargetExists, {}};
    if (err != 0)
        return {MoveResult::Failed, reason(err)};
    if (const int syncErr = sync(Step::SyncFolder, folderOf(to))) {
        // Not durable: the move is taken back so that the caller's all-or-nothing holds.
        ::renameat2(AT_FDCWD, dst.constData(), AT_FDCWD, src.constData(), RENAME_NOREPLACE);
        return {MoveResult::Failed, reason(syncErr)};
    }
    return {MoveResult::Moved, {}};
}

bool remove(const QString& path, QString* error)
{
    if (const int err = injected(Step::Remove, path))
        return fail(error, err);
    return ::unlink(QFile::encodeName(path).constData()) == 0 || fail(error, errno);
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

bool readFile(const QString& path, qint64 limit, QByteArray* bytes, QString* error)
{
    if (const int err = injected(Step::Read, path))
        return fail(error, err);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (f.size() > limit)
        return fail(error, EFBIG);
    *bytes = f.read(limit + 1);
    if (f.error() != QFileDevice::NoError || bytes->size() > limit) {
        if (error)
            *error = f.error() != QFileDevice::NoError ? f.errorString() : reason(EFBIG);
        return false;
    }
    return true;
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    if (injected(Step::Write, path))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    // The commit flushes the new file before the rename; the folder makes the rename durable.
    return f.commit() && sync(Step::SyncFolder, folderOf(path)) == 0;
}

bool writeReplacing(const QString& path, const QByteArray& bytes)
{
    if (injected(Step::Write, path))
        return false;
    const QFileInfo info(path);
    const QByteArray temporary = QFile::encodeName(info.absolutePath() + u"/." + info.fileName() + u".tmp");
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    if (::close(fd) != 0 || done != bytes.size() || injected(Step::Rename, path)
        || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

bool syncFileSystem(const QString& path)
{
    if (injected(Step::SyncFolder, path))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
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
        return u"データフォルダ %1 がありません。--root で指定して下さい。"_s.arg(abs);
    if (!QFileInfo(abs + u"/lzh").isDir())
        return u"データフォルダ %1 に lzh フォルダがありません。"_s.arg(abs);
    return {};
}

} // namespace ts::root

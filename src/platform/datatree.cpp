#include "platform/datatree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <dirent.h>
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
    Move moved{MoveResult::Moved, {}};
    struct stat st;
    if (::lstat(dst.constData(), &st) == 0) {
        moved.device = quint64(st.st_dev);
        moved.inode = quint64(st.st_ino);
    }
    return moved;
}

bool isMoved(const QString& path, const Move& m)
{
    struct stat st;
    return m.result == MoveResult::Moved && ::lstat(QFile::encodeName(path).constData(), &st) == 0
        && quint64(st.st_dev) == m.device && quint64(st.st_ino) == m.inode;
}

bool remove(const QString& path, QString* error)
{
    if (const int err = injected(Step::Remove, path))
        return fail(error, err);
    return ::unlink(QFile::encodeName(path).constData()) == 0 || fail(error, errno);
}

namespace {
template <typename Id>
Id identityOf(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
} // namespace

HeldFile::~HeldFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)), m_opened(other.m_opened)
{
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_opened = other.m_opened;
    }
    return *this;
}

HeldFile HeldFile::open(const QString& path, QString* error)
{
    HeldFile f;
    if (const int err = injected(Step::Read, path)) {
        fail(error, err);
        return f;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        fail(error, errno);
        if (fd >= 0)
            ::close(fd);
        return f;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(error, EISDIR);
        return f;
    }
    f.m_fd = fd;
    f.m_path = path;
    f.m_opened = identityOf<Identity>(st);
    return f;
}

QString HeldFile::readPath() const { return u"/proc/self/fd/"_s + QString::number(m_fd); }

HeldFile::Removal HeldFile::removeName(QString* error)
{
    if (const int err = injected(Step::Remove, m_path)) {
        fail(error, err);
        return Removal::Failed;
    }
    const QByteArray name = QFile::encodeName(m_path);
    struct stat now, named;
    // Written in place since it was opened, or the name given to another file: the name is kept.
    if (::fstat(m_fd, &now) != 0 || identityOf<Identity>(now) != m_opened)
        return Removal::Replaced;
    if (::stat(name.constData(), &named) != 0) {
        fail(error, errno);
        return Removal::Failed;
    }
    if (identityOf<Identity>(named) != m_opened)
        return Removal::Replaced;
    if (::unlink(name.constData()) != 0) {
        fail(error, errno);
        return Removal::Failed;
    }
    return Removal::Removed;
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

QString unreadable(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    if (const int err = injected(Step::Read, path))
        return reason(err);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return reason(errno);
    struct stat st;
    int err = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (err == 0 && S_ISDIR(st.st_mode)) {
        // A folder opens without the right to list it: reading its entries is what needs it.
        if (DIR* d = ::fdopendir(fd)) {
            errno = 0;
            err = ::readdir(d) || errno == 0 ? 0 : errno;
            ::closedir(d);
            return err ? reason(err) : QString();
        }
        err = errno;
    }
    ::close(fd);
    return err ? reason(err) : QString();
}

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

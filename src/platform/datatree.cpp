#include "platform/datatree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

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
    if (!fs::folderExists(dir))
        return false;
    if (fs::encodeName(dir) == QFile::encodeName(dir)) {
        rootDir() = withSlash(QFileInfo(dir).absoluteFilePath());
        return QDir::setCurrent(rootDir());
    }
    // A path that is not UTF-8 has no QString Qt's file classes would take: the root is reached
    // through a descriptor of the folder, held for the life of the process.
    static int held = -1;
    const int fd = ::open(fs::encodeName(dir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (held >= 0)
        ::close(held);
    held = fd;
    rootDir() = u"/proc/self/fd/%1/"_s.arg(fd);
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
    const int fd = ::open(encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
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

namespace {
// The length of the well-formed UTF-8 sequence at b[i], or 0 when there is none.
int utf8Length(const QByteArray& b, qsizetype i)
{
    const auto at = [&](qsizetype k) { return k < b.size() ? quint8(b[k]) : 0; };
    const quint8 c = at(i);
    const auto cont = [&](qsizetype k, quint8 lo = 0x80, quint8 hi = 0xbf) { return at(k) >= lo && at(k) <= hi; };
    if (c < 0x80)
        return 1;
    if (c >= 0xc2 && c <= 0xdf)
        return cont(i + 1) ? 2 : 0;
    if (c >= 0xe0 && c <= 0xef) {
        const quint8 lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
        return cont(i + 1, lo, hi) && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xf0 && c <= 0xf4) {
        const quint8 lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
        return cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

// A kept byte: a low surrogate of the range, not the second half of a pair.
bool keptByte(const QString& s, qsizetype i)
{
    const char16_t c = s[i].unicode();
    return c >= 0xdc80 && c <= 0xdcff && (i == 0 || !s[i - 1].isHighSurrogate());
}
} // namespace

QString decodeName(const QByteArray& bytes)
{
    QString out;
    qsizetype run = 0; // start of the well-formed bytes not yet decoded
    for (qsizetype i = 0; i < bytes.size();) {
        const int n = utf8Length(bytes, i);
        if (n > 0) {
            i += n;
            continue;
        }
        out += QString::fromUtf8(bytes.constData() + run, i - run);
        out += QChar(char16_t(0xdc00 + quint8(bytes[i])));
        run = ++i;
    }
    return out + QString::fromUtf8(bytes.constData() + run, bytes.size() - run);
}

QByteArray encodeName(const QString& name)
{
    QByteArray out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!keptByte(name, i))
            continue;
        out += QStringView(name).mid(run, i - run).toUtf8();
        out += char(name[i].unicode() - 0xdc00);
        run = i + 1;
    }
    return out + QStringView(name).mid(run).toUtf8();
}

QString shownName(const QString& name)
{
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (keptByte(name, i))
            out[i] = QChar(0xfffd);
    return out;
}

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

bool folderExists(const QString& dir)
{
    struct stat st;
    return ::stat(encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createFolder(const QString& dir, QString* error)
{
    if (folderExists(dir))
        return true;
    if (const int err = injected(Step::CreateFolder, dir))
        return fail(error, err);
    QString path = dir;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (::mkdir(encodeName(path).constData(), 0755) != 0)
        return errno == EEXIST && folderExists(dir) ? true : fail(error, errno);
    if (const int err = sync(Step::SyncFolder, folderOf(path))) {
        ::rmdir(encodeName(path).constData()); // made, but not for sure: as if never made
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
    QByteArray name = encodeName(pattern);
    if (!::mkdtemp(name.data())) {
        fail(error, errno);
        return {};
    }
    return decodeName(name);
}

QStringList list(const QString& dir, const QString& pattern)
{
    // Read as bytes: a name that is not UTF-8 has no QString of its own that Qt's listing could give.
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern),
                                   QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    const QByteArray folder = encodeName(dir);
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return out;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    while (const dirent* e = ::readdir(d)) {
        const QByteArray bytes(e->d_name);
        struct stat st;
        if (bytes == "." || bytes == ".." || ::stat(QByteArray(prefix + bytes).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QString name = decodeName(bytes);
        if (match.match(shownName(name)).hasMatch())
            out << name;
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

Move moveNoReplace(const QString& from, const QString& to)
{
    if (const int err = sync(Step::SyncFile, from))
        return {MoveResult::Failed, reason(err)};
    const QByteArray src = encodeName(from);
    const QByteArray dst = encodeName(to);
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
    return m.result == MoveResult::Moved && ::lstat(encodeName(path).constData(), &st) == 0
        && quint64(st.st_dev) == m.device && quint64(st.st_ino) == m.inode;
}

bool remove(const QString& path, QString* error)
{
    if (const int err = injected(Step::Remove, path))
        return fail(error, err);
    return ::unlink(encodeName(path).constData()) == 0 || fail(error, errno);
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
    const int fd = ::open(encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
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
    struct stat now, aside;
    // Written in place since it was opened: the name is kept.
    if (::fstat(m_fd, &now) != 0 || identityOf<Identity>(now) != m_opened)
        return Removal::Replaced;
    if (const int err = injected(Step::Remove, m_path)) {
        fail(error, err);
        return Removal::Failed;
    }
    // The name is first taken aside, within its folder, so that a file put at it in the meantime is
    // never what gets unlinked: only the file moved aside is checked, and removed or moved back.
    const QByteArray name = encodeName(m_path);
    QByteArray asideName;
    for (int attempt = 0; attempt < 100 && asideName.isEmpty(); ++attempt) {
        QByteArray candidate = encodeName(temporaryPattern(m_path));
        const int fd = ::mkostemps(candidate.data(), 4, O_CLOEXEC); // reserves a free name
        if (fd < 0) {
            fail(error, errno);
            return Removal::Failed;
        }
        ::close(fd);
        ::unlink(candidate.constData());
        if (::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, candidate.constData(), RENAME_NOREPLACE) == 0)
            asideName = candidate;
        else if (errno != EEXIST) {
            fail(error, errno);
            return Removal::Failed;
        }
    }
    if (asideName.isEmpty()) {
        fail(error, EEXIST);
        return Removal::Failed;
    }
    if (::lstat(asideName.constData(), &aside) != 0 || identityOf<Identity>(aside) != m_opened) {
        // Another file had taken the name: it goes back, unless yet another came meanwhile.
        if (::renameat2(AT_FDCWD, asideName.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) != 0) {
            if (error)
                *error = u"%1 は %2 に置かれています"_s.arg(shownName(m_path), shownName(decodeName(asideName)));
            return Removal::Failed;
        }
        return Removal::Replaced;
    }
    if (::unlink(asideName.constData()) != 0) {
        fail(error, errno);
        ::renameat2(AT_FDCWD, asideName.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE);
        return Removal::Failed;
    }
    return Removal::Removed;
}

bool exists(const QString& path)
{
    struct stat st;
    return ::stat(encodeName(path).constData(), &st) == 0;
}

QString unreadable(const QString& path)
{
    // Opened first: what opens is there, and only a failed open needs asking whether it is. Thousands
    // of day files are looked at this way.
    const QByteArray name = encodeName(path);
    // Without waiting: a FIFO put there opens at once instead of until someone writes to it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int openError = fd < 0 ? errno : 0;
    struct stat st;
    if (fd < 0 && ::stat(name.constData(), &st) != 0)
        return {};
    if (const int err = injected(Step::Read, path)) {
        if (fd >= 0)
            ::close(fd);
        return reason(err);
    }
    if (fd < 0)
        return reason(openError);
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
    // By the bytes of the name: one that is not UTF-8 opens too.
    const int fd = ::open(encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, errno);
    struct stat st;
    int err = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (err == 0 && S_ISDIR(st.st_mode))
        err = EISDIR;
    if (err == 0 && st.st_size > limit)
        err = EFBIG;
    QByteArray out;
    while (err == 0) {
        char buffer[65536];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            err = errno;
        else if (n == 0)
            break;
        else if (out.size() + n > limit)
            err = EFBIG;
        else
            out.append(buffer, n);
    }
    ::close(fd);
    if (err != 0)
        return fail(error, err);
    *bytes = std::move(out);
    return true;
}

namespace {
// Writes all of `bytes` to `fd`; 0 or the errno of the write that failed (ENOSPC on a full disk).
int writeAll(int fd, const QString& path, const QByteArray& bytes)
{
    if (const int err = injected(Step::Write, path))
        return err;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

// The modes a file written at `path` gets: those of the file it replaces, else those of a new file.
mode_t modesFor(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
} // namespace

QString temporaryPattern(const QString& path)
{
    const QFileInfo info(path);
    return folderOf(path) + u"/." + info.fileName() + u".XXXXXX.tmp";
}

bool isTemporaryOf(const QString& fileName, const QString& name)
{
    const QString stem = u'.' + name;
    if (!fileName.startsWith(stem) || !fileName.endsWith(u".tmp"))
        return false;
    const qsizetype rest = fileName.size() - stem.size();
    return rest == 4 || (rest == 11 && fileName[stem.size()] == u'.');
}

void removeTemporaries(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const QString dir = folderOf(path) + u'/';
    for (const QString& found : list(dir, u'.' + name + u"*.tmp"))
        if (isTemporaryOf(found, name))
            remove(dir + found);
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const QByteArray name = encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return fail(error, errno);
    int err = writeAll(fd, path, bytes);
    if (err == 0)
        err = injected(Step::SyncFile, path);
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    return err == 0 || fail(error, err);
}

ReplacingFile::ReplacingFile(const QString& path) : m_path(path) {}

ReplacingFile::~ReplacingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

bool ReplacingFile::open()
{
    QByteArray name = encodeName(temporaryPattern(m_path));
    m_fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (m_fd < 0) {
        m_err = errno;
        return false;
    }
    m_temporary = name;
    if (::fchmod(m_fd, modesFor(encodeName(m_path))) != 0)
        m_err = errno;
    return m_err == 0;
}

bool ReplacingFile::flushBuffer()
{
    if (m_err == 0 && m_fd < 0)
        m_err = EBADF;
    if (m_err == 0 && !m_buffer.isEmpty())
        m_err = writeAll(m_fd, m_path, m_buffer);
    m_buffer.clear();
    return m_err == 0;
}

bool ReplacingFile::write(const QByteArray& bytes)
{
    m_buffer += bytes;
    return m_buffer.size() < (1 << 20) ? m_err == 0 : flushBuffer();
}

bool ReplacingFile::commit()
{
    if (!flushBuffer())
        return false;
    if (const int err = injected(Step::SyncFile, m_path); err != 0 || ::fsync(m_fd) != 0)
        m_err = err != 0 ? err : errno;
    // close() reports what a file system that writes back late (NFS) could not store.
    if (::close(m_fd) != 0 && m_err == 0)
        m_err = errno;
    m_fd = -1;
    if (m_err == 0)
        m_err = injected(Step::Rename, m_path);
    if (m_err == 0 && ::rename(m_temporary.constData(), encodeName(m_path).constData()) != 0)
        m_err = errno;
    if (m_err != 0)
        return false;
    m_temporary.clear(); // it is the file now
    // In place, but durable only once the folder is flushed: a failure there is still a failure.
    m_err = sync(Step::SyncFolder, folderOf(m_path));
    return m_err == 0;
}

QString ReplacingFile::error() const { return m_err != 0 ? reason(m_err) : QString(); }

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    ReplacingFile f(path);
    if (f.open() && f.write(bytes) && f.commit())
        return true;
    if (error)
        *error = f.error();
    return false;
}

bool writeReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    const QByteArray target = encodeName(path);
    const QByteArray temporary = encodeName(folderOf(path) + u"/." + info.fileName() + u".tmp");
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(error, errno);
    int err = writeAll(fd, path, bytes);
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0)
        err = injected(Step::Rename, path);
    if (err == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temporary.constData());
        return fail(error, err);
    }
    return true;
}

bool syncFileSystem(const QString& path, QString* error)
{
    if (const int err = injected(Step::SyncFolder, path))
        return fail(error, err);
    const int fd = ::open(encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, errno);
    const int err = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err == 0 || fail(error, err);
}

} // namespace fs
} // namespace ts

namespace ts::root {

QString choose(const QString& fromArgument)
{
    if (!fromArgument.isEmpty())
        return fromArgument;
    const QString env = fs::decodeName(qgetenv("TURFSCAN_ROOT"));
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + u"/turfscan";
}

QString problem(const QString& dir)
{
    const QString abs = QDir::isAbsolutePath(dir) ? dir : QDir::currentPath() + u'/' + dir;
    if (!fs::folderExists(abs))
        return u"データフォルダ %1 がありません。--root で指定して下さい。"_s.arg(fs::shownName(abs));
    if (!fs::folderExists(abs + u"/lzh"))
        return u"データフォルダ %1 に lzh フォルダがありません。"_s.arg(fs::shownName(abs));
    return {};
}

} // namespace ts::root

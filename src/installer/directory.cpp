#include "directory.h"

#include "codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <limits>

namespace ts::installer {

std::optional<QString> resolveInstallDir(const QString& typed, const QString& base)
{
    QString path = typed;
    if (path == u"~" || path.startsWith(u"~/"))
        path = QDir::homePath() + path.mid(1);
    path = QDir::cleanPath(QDir(base).absoluteFilePath(path));
    if (!path.endsWith(u'/'))
        path += u'/';
    bool encodable = false;
    if (toCp932(path, &encodable).size() > 255 || !encodable)
        return std::nullopt;
    return path;
}

namespace {

// `path` itself when it exists, else its nearest ancestor that does; none when not even the root
// does.
std::optional<QString> nearestExisting(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return std::nullopt;
        existing = parent;
    }
    return existing;
}

} // namespace

bool isWithinDirectory(const QString& path, const QString& dir)
{
    struct stat target {};
    if (::stat(QFile::encodeName(dir).constData(), &target) != 0 || !S_ISDIR(target.st_mode))
        return false;
    const std::optional<QString> existing = nearestExisting(path);
    if (!existing)
        return false;
    // Up from the existing part with its links resolved; the same device and inode also catch a
    // directory mounted a second time elsewhere.
    QString walk = QFileInfo(*existing).canonicalFilePath();
    while (!walk.isEmpty()) {
        struct stat s {};
        if (::stat(QFile::encodeName(walk).constData(), &s) == 0 && s.st_dev == target.st_dev && s.st_ino == target.st_ino)
            return true;
        const QString parent = QFileInfo(walk).path();
        if (parent == walk)
            break;
        walk = parent;
    }
    return false;
}

std::optional<qint32> scanLong(QByteArrayView text)
{
    qsizetype i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const qsizetype digits = i;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i] - '0'), qint64(std::numeric_limits<qint32>::max()) + 1);
    if (i == digits)
        return std::nullopt;
    value = negative ? -value : value;
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

std::optional<qint64> freeKilobytes(const QString& dir)
{
    // The directory may not exist yet: its nearest existing ancestor is on the same file system.
    const std::optional<QString> existing = nearestExisting(dir);
    struct statvfs fs {};
    if (!existing || ::statvfs(QFile::encodeName(*existing).constData(), &fs) != 0)
        return std::nullopt;
    // 64 bits: a product of block count and block size overflows 32 bits on any disk of today.
    return qint64(quint64(fs.f_bavail) * quint64(fs.f_frsize) / 1024);
}

bool enoughSpace(QByteArrayView needed, const QString& dir)
{
    const std::optional<qint32> kilobytes = scanLong(needed);
    if (!kilobytes)
        return false;
    const std::optional<qint64> free = freeKilobytes(dir);
    return free && *free >= *kilobytes;
}

} // namespace ts::installer

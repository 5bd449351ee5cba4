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

bool isSameDirectory(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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
    QString existing = QDir::cleanPath(dir);
    while (!QFileInfo(existing).isDir()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return std::nullopt;
        existing = parent;
    }
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(existing).constData(), &fs) != 0)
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

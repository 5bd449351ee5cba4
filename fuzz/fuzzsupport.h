#pragma once
// What the fuzz targets share: one input cut into the files a reader takes, a scratch folder of
// the process for those files, and the check that stops a run when a result breaks a rule.
#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ts::fuzz {

// Separates the files of one input; the seeds are written with it and the dictionaries hold it.
inline constexpr char PartMarker[] = "\n=TS-PART=\n";

// The first count - 1 markers cut the input into `count` parts; parts past the input stay empty.
inline std::vector<QByteArrayView> split(const uint8_t* data, size_t size, int count)
{
    const QByteArrayView marker(PartMarker);
    QByteArrayView rest(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<QByteArrayView> parts;
    while (int(parts.size()) < count - 1) {
        const qsizetype at = rest.indexOf(marker);
        if (at < 0)
            break;
        parts.push_back(rest.first(at));
        rest = rest.sliced(at + marker.size());
    }
    parts.push_back(rest);
    parts.resize(std::size_t(count));
    return parts;
}

inline QByteArray join(const std::vector<QByteArray>& parts)
{
    QByteArray out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += PartMarker;
        out += parts[i];
    }
    return out;
}

// A folder of this process for the files of one input, on a memory file system when there is one.
// Each process of a campaign has its own, "ts-fuzz-<pid>"; the folders that processes ended by a
// finding left behind go when the next process starts.
inline const QString& scratch()
{
    struct Folder {
        QString path;
        Folder()
        {
            const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
            const qint64 self = QCoreApplication::applicationPid();
            for (const QString& name : QDir(base).entryList({QStringLiteral("ts-fuzz-*")}, QDir::Dirs)) {
                bool number = false;
                const qint64 pid = name.mid(8).toLongLong(&number);
                if (number && (pid == self || !QFileInfo::exists(u"/proc/" + QString::number(pid))))
                    QDir(base + u'/' + name).removeRecursively();
            }
            path = base + u"/ts-fuzz-" + QString::number(self) + u'/';
            if (!QDir().mkpath(path)) {
                std::fprintf(stderr, "no scratch folder %s\n", qPrintable(path));
                std::abort();
            }
        }
        ~Folder() { QDir(path).removeRecursively(); }
    };
    static const Folder folder;
    return folder.path;
}

inline void write(const QString& path, QByteArrayView bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes.data(), bytes.size()) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

inline QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A rule the result must keep; a broken one is a finding like a crash.
#define TS_FUZZ_CHECK(condition)                                                                         \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);                 \
            std::abort();                                                                                \
        }                                                                                                \
    } while (false)

} // namespace ts::fuzz

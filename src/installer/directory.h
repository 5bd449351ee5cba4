#pragma once
// The installation directory: what the user typed made absolute, its free space, and whether it
// lies in the installer's own directory.
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace ts::installer {

// `typed` as an absolute path ending in "/": relative to `base`, "~" for the home directory, "."
// and ".." resolved; its letter case kept, since the file system tells cases apart. None when it
// would not fit the 255 bytes of the script's texts in code page 932.
std::optional<QString> resolveInstallDir(const QString& typed, const QString& base);

// True when `path`, or the nearest part of it that exists, is the existing directory `dir` or lies
// inside it, through links or other spellings too.
bool isWithinDirectory(const QString& path, const QString& dir);

// A number as a formatted scan for a long integer reads it: leading white space, a sign, digits up
// to the first other character, held to 32 bits. None when no digit comes.
std::optional<qint32> scanLong(QByteArrayView text);

// Kilobytes free to the user on the file system that holds `dir`, or would hold it once created.
std::optional<qint64> freeKilobytes(const QString& dir);

// The free-space test: at least `needed` (the script's FreeSize) kilobytes free for `dir`.
bool enoughSpace(QByteArrayView needed, const QString& dir);

} // namespace ts::installer

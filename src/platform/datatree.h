#pragma once
// The data root and the plain file-system work done on it. Every folder path ends in "/" and
// a file path is a folder joined with a name, as the original built them.
#include <QString>
#include <QStringList>

namespace ts {

namespace root {
// Sets the data root (made absolute, ending in "/") and makes it the working directory.
bool set(const QString& dir);
QString dir();
QString lzh();      // archives put there by the user
QString kaisai();   // "開催場/": one folder per racecourse
QString seiseki();  // "成績/": results files
QString racecourse(const QString& name);                        // kaisai() + name + "/"
QString meeting(const QString& name, const QString& meetingNo); // racecourse(name) + meetingNo + "/"
// A path read from a settings file: relative paths are taken from the data root.
QString resolve(const QString& path);
} // namespace root

// Program-owned files in the working directory.
inline const char* const KishuIniName = "Kishu.ini";
inline const char* const ChouIniName = "Chou.ini";
inline const char* const StandardTimeName = "基準Ｔ.yes";
inline const char* const HelpFileName = "ﾀｰﾌｽｷｬﾝ.hlp";

namespace fs {
bool folderExists(const QString& dir);
bool createFolder(const QString& dir); // an existing folder is not an error
// Names of the regular files of `dir` matching the wildcard pattern, sorted by name.
QStringList list(const QString& dir, const QString& pattern);

enum class MoveResult { Moved, TargetExists, Failed };
struct Move {
    MoveResult result;
    QString error; // the system's reason when Failed
};
// Renames `from` to `to` and never replaces an existing `to`.
Move moveNoReplace(const QString& from, const QString& to);
bool remove(const QString& path);
bool exists(const QString& path);
// Writes `bytes` to a temporary file beside `path`, then renames it over `path`, so that a crash
// mid-write leaves either the old or the new contents.
bool writeAtomically(const QString& path, const QByteArray& bytes);
} // namespace fs

} // namespace ts

namespace ts::root {
// --root DIR, else $TURFSCAN_ROOT, else ~/turfscan.
QString choose(const QString& fromArgument);
// Empty when `dir` can serve as the data root; otherwise the message naming what is missing
// (the folder itself or its "lzh" folder).
QString problem(const QString& dir);
} // namespace ts::root

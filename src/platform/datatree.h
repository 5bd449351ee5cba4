#pragma once
// The data root and the plain file-system work done on it. Every folder path ends in "/" and
// a file path is a folder joined with a name, as the original built them.
#include <QString>
#include <QStringList>

#include <functional>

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
// File names as the system gives them: a byte that is not part of UTF-8 is kept as one of the
// characters U+DC80 to U+DCFF, so that a name read from a folder (or given on the command line)
// opens the same file again. Every path of this module goes to the system through encodeName.
QString decodeName(const QByteArray& bytes);
QByteArray encodeName(const QString& name);
// The name as the user sees it: each byte kept that way is U+FFFD.
QString shownName(const QString& name);

bool folderExists(const QString& dir);
// An existing folder is not an error. A new folder is flushed into its parent, so that what is
// filed in it survives a power loss. *error gets the system's reason on failure.
bool createFolder(const QString& dir, QString* error = nullptr);
// Creates a new folder from `pattern`, whose last six characters are "XXXXXX"; empty on failure.
QString createUniqueFolder(const QString& pattern, QString* error = nullptr);
// Names of the regular files of `dir` matching the wildcard pattern (letter case ignored), sorted
// by name; names that are not UTF-8 are listed too (decodeName).
QStringList list(const QString& dir, const QString& pattern);

enum class MoveResult { Moved, TargetExists, Failed };
struct Move {
    MoveResult result;
    QString error; // the system's reason when Failed
    quint64 device = 0, inode = 0; // the file moved, when Moved
};
// Renames `from` to `to` and never replaces an existing `to`. The file's data is flushed before
// the rename and the target folder after it: a move that reports Moved survives a power loss.
Move moveNoReplace(const QString& from, const QString& to);
// Whether `path` is still the file that move `m` put there (not one put in its place since).
bool isMoved(const QString& path, const Move& m);
bool remove(const QString& path, QString* error = nullptr);

// A file held by its descriptor from the moment it is opened: what is read through readPath() is
// that file even when its name is given to another meanwhile, and removeName() takes the name away
// only while it still denotes that file, unchanged.
class HeldFile {
public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Opens `path` for reading; not isOpen() with *error set when it cannot be read.
    static HeldFile open(const QString& path, QString* error = nullptr);
    bool isOpen() const { return m_fd >= 0; }
    // A path that opens this very file again (the process's view of the descriptor).
    QString readPath() const;
    enum class Removal { Removed, Replaced, Failed };
    // Removes the name the file was opened by, when the name still denotes it and neither its size
    // nor its modification time changed since it was opened (device, inode, size, mtime); Replaced,
    // keeping the name, when not. The file at the name is first renamed aside within its folder
    // and checked there, so a file copied to the name meanwhile is moved back, never unlinked.
    // A Remove step for the hook; *error gets the reason of Failed.
    Removal removeName(QString* error = nullptr);

private:
    int m_fd = -1;
    QString m_path;
    struct Identity {
        quint64 device = 0, inode = 0;
        qint64 size = 0, mtimeNs = 0;
        bool operator==(const Identity&) const = default;
    } m_opened;
};
bool exists(const QString& path);
// Empty when `path` can be read (a folder listed, a file opened) or is not there; otherwise the
// system's reason, as for a folder or file the user may not read. A Read step for the hook.
QString unreadable(const QString& path);
// Reads a whole file of at most `limit` bytes; a larger file is an error.
bool readFile(const QString& path, qint64 limit, QByteArray* bytes, QString* error = nullptr);
// Writes `bytes` to a temporary file beside `path` (temporaryPattern), flushes it and renames it
// over `path`, then flushes the folder. Every step is checked: on a failure (a full disk among
// them) the temporary file is removed, `path` keeps its old contents and *error gets the reason.
// A replaced file keeps its modes; a new one gets those of any new file.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The same for a file written in parts (an export): open() makes the temporary file, write()
// adds to it, commit() flushes and renames it over `path` as writeAtomically does. Every step is
// checked; a file not committed (or whose commit failed) is removed, leaving `path` as it was.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open();
    bool write(const QByteArray& bytes); // false once any step has failed
    bool commit();
    QString path() const { return m_path; }
    QString error() const; // the system's reason of the first failure

private:
    bool flushBuffer();
    QString m_path;
    QByteArray m_temporary; // the temporary file's name, as bytes
    QByteArray m_buffer;
    int m_fd = -1;
    int m_err = 0;
};
// The same without flushing the file or its folder, for writers of many files: a killed program
// still leaves the old or the new contents, but after a power loss the file may have to be written
// again. Such a writer keeps a list of what it is writing and flushes the file system
// (syncFileSystem) before it takes files off that list. The temporary file is "." + name + ".tmp".
bool writeReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Flushes everything written to the file system that holds `path` (syncfs).
bool syncFileSystem(const QString& path, QString* error = nullptr);

// The program's temporary files beside a file it writes: "." + name + ".XXXXXX.tmp" (six random
// characters), or "." + name + ".tmp" for writeReplacing. A killed writer may leave one behind; it
// is never the user's file.
QString temporaryPattern(const QString& path);
// Whether `fileName` is such a temporary file of the file named `name`.
bool isTemporaryOf(const QString& fileName, const QString& name);
// Removes the temporary files of `path` that killed writers left. Called only by a writer that
// holds the data root's lock, so that none of them is still being written.
void removeTemporaries(const QString& path);
// Writes `bytes` over the existing file `path` in place and flushes it, every step checked: for a
// temporary file that is then moved into place (createNew).
bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The operations above, as a test sees them: a hook set here is asked before each step and makes
// the step fail with the errno it returns (0 lets it run), as a full disk or a failing drive would.
enum class Step { CreateFolder, SyncFolder, SyncFile, Rename, Remove, Read, Write };
const char* stepName(Step step);
using FaultHook = std::function<int(Step step, const QString& path)>;
FaultHook setFaultHook(FaultHook hook); // returns the hook it replaces
} // namespace fs

} // namespace ts

namespace ts::root {
// --root DIR, else $TURFSCAN_ROOT, else ~/turfscan.
QString choose(const QString& fromArgument);
// Empty when `dir` can serve as the data root; otherwise the message naming what is missing
// (the folder itself or its "lzh" folder).
QString problem(const QString& dir);
} // namespace ts::root

// The installer's unpacking of a distribution disk's archive: the input is the archive (or a
// member list, see storedarchive.h), unpacked twice by the real command library's "extract" into
// a scratch folder. Whatever the archive holds, only folders and plain files appear, all inside
// the target folder, no file gets set-id bits or write access for others, a second run replaces
// nothing, and a run that reports success has placed every member of a plain name.
//
// The command library writes where the archive's names lead it, so this process first takes a
// view of the file system in which only the file system of its scratch folder, the temporary
// folder and the working directory (the corpus) can be written; it refuses to run where it cannot.
#include "fuzzsupport.h"
#include "storedarchive.h"

#include "commandlibrary.h"

#include <QDirIterator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ts;
using namespace ts::installer;

namespace {

[[noreturn]] void refuse(const char* what)
{
    std::fprintf(stderr, "fuzz_diskarchive: %s (%s): not run without a read-only file system around it\n", what,
                 std::strerror(errno));
    std::exit(1);
}

// Mount points of this process, in /proc/self/mountinfo's order (field 5, octal escapes decoded).
std::vector<std::string> mountPoints()
{
    std::vector<std::string> out;
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        std::string decoded;
        for (std::size_t i = 0; i < point.size(); ++i) {
            if (point[i] == '\\' && i + 3 < point.size()) {
                decoded += char(std::stoi(point.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                decoded += point[i];
            }
        }
        out.push_back(decoded);
    }
    return out;
}

void sandbox(const std::vector<std::string>& writable, const std::string& cwd)
{
    if (::unshare(CLONE_NEWNS) != 0)
        refuse("unshare");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        refuse("mount private");
    for (const std::string& dir : writable)
        if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            refuse("bind");
    for (const std::string& point : mountPoints()) {
        if (std::find(writable.begin(), writable.end(), point) != writable.end())
            continue;
        // Special file systems may refuse; what matters is checked below.
        ::mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    }
    // The working directory is taken anew through the mounts above, or it stays on the read-only view.
    if (::chdir(cwd.c_str()) != 0)
        refuse("chdir");
    for (const char* probe : {"/.ts-fuzz-probe", "/usr/.ts-fuzz-probe", "/work/.ts-fuzz-probe"}) {
        const int fd = ::open(probe, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe);
            errno = 0;
            refuse(probe);
        }
    }
}

struct Setup {
    QString dir, archive, target;
    CommandLibrary library;
};

Setup& setup()
{
    static Setup s;
    static const bool ready = [] {
        s.dir = fuzz::scratch();
        s.archive = s.dir + u"in.lzh";
        s.target = s.dir + u"out";
        QString why;
        if (!s.library.load(QStringLiteral(TS_INSTALLER_BIN_DIR), &why)) {
            std::fprintf(stderr, "command library: %s\n", qPrintable(why));
            std::exit(1);
        }
        const std::string tmp = QDir::tempPath().toStdString();
        const std::string cwd = QDir::currentPath().toStdString();
        // The memory file system of the scratch folder stays writable, so the folder can go at the end.
        std::vector<std::string> writable{QFileInfo(QDir::cleanPath(s.dir)).absolutePath().toStdString(), tmp};
        if (cwd != tmp && cwd.rfind(tmp + "/", 0) != 0)
            writable.push_back(cwd);
        sandbox(writable, cwd);
        return true;
    }();
    (void)ready;
    return s;
}

using Tree = std::map<QString, QByteArray>; // relative path -> contents; folders end in "/"

Tree unpacked(const QString& dir)
{
    Tree t;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = path.mid(dir.size() + 1);
        TS_FUZZ_CHECK(!info.isSymLink() && (info.isDir() || info.isFile()));
        if (info.isDir()) {
            t[rel + u'/'];
            continue;
        }
        struct stat st {};
        TS_FUZZ_CHECK(::lstat(QFile::encodeName(path).constData(), &st) == 0);
        TS_FUZZ_CHECK((st.st_mode & (S_ISUID | S_ISGID | S_IWOTH)) == 0);
        t[rel] = fuzz::read(path);
    }
    return t;
}

int extract(const Setup& s)
{
    QByteArray error;
    const int result = s.library.run("extract " + QFile::encodeName(s.archive) + ' ' + QFile::encodeName(s.target)
                                         + '\n',
                                     &error);
    TS_FUZZ_CHECK(result == CommandDone || result == CommandFailed);
    TS_FUZZ_CHECK((result == CommandDone) == error.isEmpty());
    return result;
}

// A name the library places as it is: printable ASCII without a folder part.
bool plain(const QByteArray& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c < 0x21 || c > 0x7e || c == '/' || c == '\\')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& s = setup();
    QDir(s.target).removeRecursively();
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool listed = input.contains(QByteArrayView(fuzz::PartMarker));
    const std::vector<fuzz::Member> members = listed ? fuzz::members(data, size) : std::vector<fuzz::Member>{};
    const QByteArray archive = listed ? fuzz::storedArchive(members) : input.toByteArray();
    fuzz::write(s.archive, archive);

    const int first = extract(s);
    const Tree once = unpacked(s.target);
    // Nothing beside the target folder: the scratch folder holds the archive and the folder only.
    const QStringList scratch = QDir(s.dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QStringList expected{QStringLiteral("in.lzh"), QStringLiteral("out")};
    TS_FUZZ_CHECK(scratch == expected || scratch == expected.first(1));
    for (const auto& [path, bytes] : once)
        TS_FUZZ_CHECK(!QFileInfo(path).fileName().startsWith(u".ashell-")); // no temporary file left

    if (listed && first == CommandDone) {
        // A member of a plain name that no other name leads to ("./ok", "ok/x") holds its bytes,
        // the first member's when the name is given twice: a file that is there already is kept.
        std::map<QByteArray, QByteArray> firstOfName;
        std::map<QByteArray, int> given, reached; // names given as they are; names that are a part of one
        for (const fuzz::Member& m : members) {
            QByteArray name = m.readName();
            if (plain(name)) {
                firstOfName.emplace(name, m.bytes);
                ++given[name];
            }
            for (const QByteArray& part : name.replace('\\', '/').replace('\xff', '/').split('/'))
                ++reached[part];
        }
        for (const auto& [name, bytes] : firstOfName) {
            if (reached[name] != given[name])
                continue;
            const auto it = once.find(QString::fromLatin1(name));
            TS_FUZZ_CHECK(it != once.end() && it->second == bytes);
        }
    }

    // Unpacked again over the first: everything there is kept as it is.
    extract(s);
    const Tree twice = unpacked(s.target);
    for (const auto& [path, bytes] : once) {
        const auto it = twice.find(path);
        TS_FUZZ_CHECK(it != twice.end() && it->second == bytes);
    }
    return 0;
}

// Archive filing: the input is an archive, put in lzh/ of a scratch data root as a race-data
// archive and as a results archive. Each is filed twice as the unpacking windows file it, the
// second time deleting it. Whatever the archive holds, filing is all or nothing, a day filed once
// is never filed over, the program's own files stay as they were, and nothing is left beside them.
//
// An input of parts (name | contents | name | contents ...) is made into a stored archive with
// sound checksums first, so that the fuzzer reaches member names and the race-day header that a
// compressed member's checksum would keep from it; then a filed file must hold its member's bytes.
#include "dataroot.h"
#include "fuzzsupport.h"
#include "storedarchive.h"

#include "datastore/racecourse.h"
#include "import/filing.h"
#include "support/fixtureroot.h"
#include "model/season.h"

#include <QDirIterator>

#include <algorithm>
#include <map>

using namespace ts;

namespace {

using Tree = std::map<QString, QByteArray>; // relative path -> contents; folders end in "/"

Tree snapshot(const QString& dir)
{
    Tree t;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(dir.size());
        if (it.fileInfo().isDir())
            t[rel + u'/'];
        else
            t[rel] = fuzz::read(path);
    }
    return t;
}

struct Root {
    QString dir;
    QString cwd; // the working directory, which filing must give back
    Tree own; // the program's files and the empty folders of a fresh root
};

const Root& dataRoot()
{
    static const Root r = [] {
        qputenv("TURFSCAN_LHA_MODULE_DIR", TS_BIN_DIR);
        Root r;
        r.cwd = QDir::currentPath();
        const QString d = fuzz::scratch() + u"root/";
        TS_FUZZ_CHECK(model::layOutRoot(d, {model::Person{}}, {model::Person{}}, model::realisticStandardTimes())
                      && fuzz::setDataRoot(d));
        r.dir = root::dir();
        r.own = snapshot(r.dir);
        return r;
    }();
    return r;
}

bool isRacecourseFolder(const QString& name)
{
    if (name == QString::fromUtf8(OtherCourseName))
        return true;
    for (const Racecourse& c : racecourses())
        if (name == QString::fromUtf8(c.name))
            return true;
    return false;
}

// Every entry of the tree is one of the program's, the archive, or a filed file where filing
// puts one: 開催場/<racecourse>/<meeting>/<name>.dat|.ddt, 成績/<name>.sei.
void checkTree(const Root& r, const Tree& tree)
{
    const QString kaisai = QString::fromUtf8("開催場/");
    const QString seiseki = QString::fromUtf8("成績/");
    for (const auto& [path, bytes] : tree) {
        if (r.own.count(path)) {
            TS_FUZZ_CHECK(r.own.at(path) == bytes);
            continue;
        }
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        if (path.startsWith(u"lzh/")) {
            TS_FUZZ_CHECK(parts.size() == 2);
        } else if (path.startsWith(kaisai)) {
            TS_FUZZ_CHECK(parts.size() >= 2 && parts.size() <= 4 && isRacecourseFolder(parts[1]));
            if (parts.size() == 4)
                TS_FUZZ_CHECK(path.endsWith(u".dat") || path.endsWith(u".ddt"));
            else
                TS_FUZZ_CHECK(path.endsWith(u'/'));
        } else {
            TS_FUZZ_CHECK(path.startsWith(seiseki) && parts.size() == 2 && path.endsWith(u".sei"));
        }
    }
    for (const auto& [path, bytes] : r.own)
        TS_FUZZ_CHECK(tree.count(path));
}

void clear(const Root& r)
{
    for (const QString& folder : {QStringLiteral("lzh"), QString::fromUtf8("開催場"), QString::fromUtf8("成績")}) {
        QDir(r.dir + folder).removeRecursively();
        TS_FUZZ_CHECK(QDir().mkdir(r.dir + folder));
    }
}

// A filed file holds the bytes of a member of the name its suffix stands for (with a name given
// twice, either: an archive that cannot be read to its end leaves the first).
bool fromMember(const std::vector<fuzz::Member>& members, const QString& filedPath, const QByteArray& bytes)
{
    static constexpr std::pair<const char*, const char*> Names[] = {
        {".dat", "jra#den1.dat"}, {".ddt", "jra#umaj.dat"}, {".sei", "jra#sei1.dat"}};
    for (const auto& n : Names) {
        if (!filedPath.endsWith(QLatin1String(n.first)))
            continue;
        return std::any_of(members.begin(), members.end(), [&](const fuzz::Member& m) {
            return m.readName().compare(QByteArrayView(n.second), Qt::CaseInsensitive) == 0 && m.bytes == bytes;
        });
    }
    return false;
}

void fileTwice(const Root& r, import::Kind kind, QByteArrayView archive, const std::vector<fuzz::Member>* members)
{
    const QString path = root::lzh() + (kind == import::Kind::RaceData ? u"9x.lzh" : u"sx.lzh");
    fuzz::write(path, archive);
    const Tree before = snapshot(r.dir);

    const import::Outcome first = import::fileArchive(kind, path, false);
    const Tree afterFirst = snapshot(r.dir);
    TS_FUZZ_CHECK(QDir::currentPath() == r.cwd);
    checkTree(r, afterFirst);
    TS_FUZZ_CHECK(!first.text.isEmpty() && first.deleteError.isEmpty());
    if (first.failed() || first.status == import::Status::AlreadyFiled) {
        TS_FUZZ_CHECK(afterFirst == before);
    } else if (members) {
        int filed = 0;
        for (const auto& [entry, bytes] : afterFirst)
            if (!before.count(entry) && !entry.endsWith(u'/')) {
                TS_FUZZ_CHECK(fromMember(*members, entry, bytes));
                ++filed;
            }
        TS_FUZZ_CHECK(filed == (kind == import::Kind::RaceData ? 2 : 1));
    } else {
        TS_FUZZ_CHECK(afterFirst.size() > before.size());
    }

    const import::Outcome second = import::fileArchive(kind, path, true);
    Tree afterSecond = snapshot(r.dir);
    checkTree(r, afterSecond);
    if (first.failed()) {
        TS_FUZZ_CHECK(second.failed() && afterSecond == afterFirst);
        return;
    }
    // Filed before: nothing moves, and the archive goes.
    TS_FUZZ_CHECK(second.status == import::Status::AlreadyFiled && second.deleteError.isEmpty());
    TS_FUZZ_CHECK(!QFile::exists(path));
    afterSecond[path.mid(r.dir.size())] = archive.toByteArray();
    TS_FUZZ_CHECK(afterSecond == afterFirst);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Root& r = dataRoot();
    clear(r);
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!input.contains(QByteArrayView(fuzz::PartMarker))) {
        fileTwice(r, import::Kind::RaceData, input, nullptr);
        fileTwice(r, import::Kind::Results, input, nullptr);
        return 0;
    }
    const std::vector<fuzz::Member> members = fuzz::members(data, size);
    const QByteArray archive = fuzz::storedArchive(members);
    fileTwice(r, import::Kind::RaceData, archive, &members);
    fileTwice(r, import::Kind::Results, archive, &members);
    return 0;
}

#include "import/filing.h"
#include "import/ui/unpackwindow.h"
#include "platform/cp932.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "platform/ui/messages.h"
#include "platform/writerlock.h"
#include "shell/ui/windowflow.h"
#include "model/lhaarchive.h"
#include "support/ui/windows.h"
#include "model/writers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLibrary>
#include <QListWidget>
#include <QProcess>
#include <QScopeGuard>
#include <QScopeGuard>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ts;
using import::Kind;
using import::Status;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A data root inside a scratch folder, so that a member escaping the root lands where a test sees
// it. The root's name holds a blank and a quote: they must not change what the module does.
struct Root {
    QTemporaryDir outer;
    QString dir;

    Root() : dir(outer.path() + u8("/data root's/"))
    {
        for (const char* sub : {"lzh", "開催場", "成績"})
            QDir().mkpath(dir + u8(sub));
        model::writeBytes(dir + u8("Kishu.ini"), "kishu.dat\r\n");
        model::writeBytes(dir + u8("基準Ｔ.yes"), "standard times");
        // As a root that a writer has locked before: the lock file is not part of what a run files.
        model::writeBytes(dir + QLatin1String(WriterLockName), "");
        root::set(dir);
    }
    // The scratch folder holds the root and nothing else.
    QStringList outside() const
    {
        return QDir(outer.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

// Every entry below the root except lzh/: a file maps to its bytes, a folder or link to a marker.
QMap<QString, QByteArray> snapshot()
{
    QMap<QString, QByteArray> out;
    const QDir base(root::dir());
    QDirIterator it(root::dir(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = base.relativeFilePath(path);
        if (rel == u"lzh" || rel.startsWith(u"lzh/"))
            continue;
        const QFileInfo info = it.fileInfo();
        out[rel] = info.isSymLink() ? "<link>" : info.isDir() ? "<dir>" : readAll(path);
    }
    return out;
}

QStringList added(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    QStringList out;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            out << it.key();
    return out;
}

model::RaceDay raceDay(const QString& course, const QString& raceName = u8("テスト特別"))
{
    model::RaceDay d;
    d.course = course;
    model::Race race;
    race.name = raceName;
    race.runners = {model::Runner{}, model::Runner{}};
    d.races = {race};
    return d;
}

std::vector<model::Member> members(Kind kind, const model::RaceDay& d)
{
    if (kind == Kind::RaceData)
        return {{u8("jra#den1.dat"), model::cardFile(d)}, {u8("jra#umaj.dat"), model::horseFile(d)}};
    return {{u8("jra#sei1.dat"), model::resultsFile(d, {model::RaceResult{}})}};
}

const QDateTime Stamp(QDate(1996, 6, 1), QTime(9, 0), Qt::UTC);

bool makeArchive(const QString& name, const std::vector<model::Member>& m)
{
    QString error;
    if (!model::makeLhaArchive(root::lzh() + name, m, Stamp, &error))
        qWarning("%s", qPrintable(error));
    return error.isEmpty();
}

QString archiveName(Kind kind, const char* stem = "96053301")
{
    return (kind == Kind::RaceData ? u"9"_qs : u"s"_qs) + u8(stem) + u".lzh";
}

// --- Archives the system's lha cannot make: level-2 headers written by hand. ---

quint16 crc16(QByteArrayView bytes)
{
    quint16 crc = 0;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray le16(int v)
{
    QByteArray b;
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    return b;
}
QByteArray le32(qint64 v) { return le16(int(v & 0xffff)) + le16(int((v >> 16) & 0xffff)); }

struct Crafted {
    QByteArray name;   // raw header bytes (CP932)
    QByteArray data;
    QByteArray folder; // the directory extension: '/' becomes the format's 0xFF separator
    int mode = 0100644;
    qint64 statedSize = -1; // the original size the header gives; -1: the data's
};

// Stored (-lh0-) members with level-2 headers, as an LHA writer would make them.
QByteArray craftedArchive(const std::vector<Crafted>& members)
{
    QByteArray out;
    for (const Crafted& m : members) {
        std::vector<std::pair<char, QByteArray>> ext = {{'\x00', le16(0)}, {'\x01', m.name}};
        if (!m.folder.isEmpty())
            ext.push_back({'\x02', QByteArray(m.folder).replace('/', '\xff')});
        ext.push_back({'\x50', le16(m.mode)});
        auto size = [&](std::size_t i) { return i < ext.size() ? int(1 + ext[i].second.size() + 2) : 0; };
        QByteArray h = le16(0) + "-lh0-" + le32(m.data.size()) + le32(m.statedSize < 0 ? m.data.size() : m.statedSize) + le32(Stamp.toSecsSinceEpoch())
            + '\x20' + '\x02' + le16(crc16(m.data)) + 'U' + le16(size(0));
        for (std::size_t i = 0; i < ext.size(); ++i)
            h += ext[i].first + ext[i].second + le16(size(i + 1));
        h.replace(0, 2, le16(int(h.size())));
        h.replace(27, 2, le16(crc16(h))); // the header CRC is taken with its own field zero
        out += h + m.data;
    }
    return out + '\x00';
}

// Where each member of an archive lies: its header, its data and its end.
struct Span {
    qsizetype start, data, end;
};
std::vector<Span> memberSpans(const QByteArray& archive)
{
    std::vector<Span> out;
    qsizetype pos = 0;
    while (pos + 11 < archive.size() && archive[pos] != 0) {
        const qsizetype headerSize = quint8(archive[pos]) + 256 * quint8(archive[pos + 1]);
        const qsizetype packed = qFromLittleEndian<quint32>(archive.constData() + pos + 7);
        out.push_back({pos, pos + headerSize, pos + headerSize + packed});
        pos += headerSize + packed;
    }
    return out;
}

// Flips a byte in the middle of the last member's compressed data.
QByteArray corruptLastMember(QByteArray archive)
{
    const Span last = memberSpans(archive).back();
    const qsizetype at = (last.data + last.end) / 2;
    archive[at] = char(archive[at] ^ 0x5a);
    return archive;
}

// A member large and regular enough for lha to compress it.
QByteArray compressible() { return QByteArray("race data 0123456789 ").repeated(400); }

using LhaFunction = int (*)(const char*, char*, int);

LhaFunction lhaFunction()
{
    static QLibrary module(u8(TS_BIN_DIR) + u"/lha");
    return reinterpret_cast<LhaFunction>(module.resolve("LHA"));
}

using fixture::files;
using fixture::flow;

// The open unpacking window of the kind.
unpacking::UnpackWindow* openWindow(Kind kind)
{
    if (kind == Kind::RaceData)
        flow().showRaceDataUnpacking();
    else
        flow().showResultsUnpacking();
    return fixture::topLevel<unpacking::UnpackWindow>(kind == Kind::RaceData ? u"Form6"_qs : u"Form9"_qs);
}

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void select(QListWidget* list, const QString& name)
{
    const auto found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    list->setCurrentItem(found.first());
}

// Runs turfscan-cli import on the data root; its exit code, -1 when it did not end.
int runImport(const QString& dir, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", QStringList{u"import"_qs, u"--root"_qs, dir} + args);
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Records the message boxes and what the window looked like while each was up.
struct Messages {
    struct Seen {
        ui::Message message;
        bool command1Enabled;
        bool hourglass;
    };
    std::vector<Seen> seen;
    QPointer<unpacking::UnpackWindow> window;
    ui::MessageHandler previous;

    Messages()
    {
        previous = ui::setMessageHandler([this](const ui::Message& m) {
            seen.push_back({m, window && window->Command1->isEnabled(), QApplication::overrideCursor() != nullptr});
            return true;
        });
    }
    ~Messages() { ui::setMessageHandler(previous); }
};

} // namespace

class TstImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The module is the one built beside the tests, however the test is started.
    void initTestCase() { qputenv("TURFSCAN_LHA_MODULE_DIR", TS_BIN_DIR); }

    void init() { fixture::startFlow(); }
    void cleanup() { fixture::endFlow(); }

    void filesArchive_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("course");
        QTest::addColumn<QStringList>("folders"); // there before the run, under 開催場/
        QTest::addColumn<bool>("deleteArchive");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("expected"); // what the run adds below the root

        const QString newCourse = u8("新たに開催場所、回を作成しました");
        const QString newMeeting = u8("新たに開催回を追加しました");
        const QString done = u8("終わりました");
        QTest::newRow("new racecourse") << Kind::RaceData << u"05"_qs << QStringList{} << false << newCourse
            << QStringList{u8("開催場/東京"), u8("開催場/東京/3"), u8("開催場/東京/3/96東京31.dat"), u8("開催場/東京/3/96東京31.ddt")};
        QTest::newRow("new meeting, 消去") << Kind::RaceData << u"05"_qs << QStringList{u8("東京/1")} << true << newMeeting
            << QStringList{u8("開催場/東京/3"), u8("開催場/東京/3/96東京31.dat"), u8("開催場/東京/3/96東京31.ddt")};
        QTest::newRow("known meeting") << Kind::RaceData << u"05"_qs << QStringList{u8("東京/3")} << false << done
            << QStringList{u8("開催場/東京/3/96東京31.dat"), u8("開催場/東京/3/96東京31.ddt")};
        QTest::newRow("code 12 is 他場") << Kind::RaceData << u"12"_qs << QStringList{} << true << newCourse
            << QStringList{u8("開催場/他場"), u8("開催場/他場/3"), u8("開催場/他場/3/96他場31.dat"), u8("開催場/他場/3/96他場31.ddt")};
        QTest::newRow("code compared as a number") << Kind::RaceData << u" 9"_qs << QStringList{u8("阪神/3")} << false << done
            << QStringList{u8("開催場/阪神/3/96阪神31.dat"), u8("開催場/阪神/3/96阪神31.ddt")};
        QTest::newRow("results") << Kind::Results << u"05"_qs << QStringList{} << false << done
            << QStringList{u8("成績/96東京31.sei")};
        QTest::newRow("results of 他場, 消去") << Kind::Results << u"12"_qs << QStringList{} << true << done
            << QStringList{u8("成績/96他場31.sei")};
    }
    void filesArchive()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, course);
        QFETCH(QStringList, folders);
        QFETCH(bool, deleteArchive);
        QFETCH(QString, status);
        QFETCH(QStringList, expected);

        Root r;
        for (const QString& f : folders)
            QVERIFY(QDir().mkpath(root::kaisai() + f));
        const auto m = members(kind, raceDay(course));
        QVERIFY(makeArchive(archiveName(kind), m));
        const auto before = snapshot();

        const import::Outcome o = import::fileArchive(kind, root::lzh() + archiveName(kind), deleteArchive);
        QCOMPARE(o.text, status);
        QVERIFY(!o.failed());
        const auto after = snapshot();
        QCOMPARE(added(before, after), expected);
        // The filed files are the members byte for byte, in member order.
        const QStringList files = expected.filter(u"."_qs);
        QCOMPARE(files.size(), qsizetype(m.size()));
        for (std::size_t i = 0; i < m.size(); ++i)
            QCOMPARE(after.value(files[qsizetype(i)]), m[i].bytes);
        QCOMPARE(QFile::exists(root::lzh() + archiveName(kind)), !deleteArchive);
        QCOMPARE(r.outside(), QStringList{u8("data root's")});
    }

    // A day filed before: what is filed never changes; what is missing is filed when the rest is
    // the archive's own; the archive goes with 消去 only when all it holds is filed byte for byte.
    void filedBefore_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("removed");  // the filed file taken away before the second run
        QTest::addColumn<int>("changed");      // the member of the second archive that differs, -1 none
        QTest::addColumn<bool>("asLink");      // the removed file's name taken by a dangling link
        QTest::addColumn<bool>("deleteArchive");
        QTest::addColumn<Status>("status");

        QTest::newRow("race data again") << Kind::RaceData << QString() << -1 << false << false << Status::AlreadyFiled;
        QTest::newRow("race data again, 消去") << Kind::RaceData << QString() << -1 << false << true << Status::AlreadyFiled;
        QTest::newRow("results again, 消去") << Kind::Results << QString() << -1 << false << true << Status::AlreadyFiled;
        QTest::newRow("card file gone, 消去") << Kind::RaceData << u".dat"_qs << -1 << false << true << Status::PartlyFiled;
        QTest::newRow("horse file gone, 消去") << Kind::RaceData << u".ddt"_qs << -1 << false << true << Status::PartlyFiled;
        QTest::newRow("horse file gone") << Kind::RaceData << u".ddt"_qs << -1 << false << false << Status::PartlyFiled;
        QTest::newRow("re-issued results, 消去") << Kind::Results << QString() << 0 << false << true << Status::FiledDiffers;
        QTest::newRow("other card of the day, 消去") << Kind::RaceData << QString() << 0 << false << true << Status::FiledDiffers;
        QTest::newRow("other horse file, 消去") << Kind::RaceData << QString() << 1 << false << true << Status::FiledDiffers;
        QTest::newRow("card file gone, horse file differs, 消去") << Kind::RaceData << u".dat"_qs << 1 << false << true << Status::FiledDiffers;
        QTest::newRow("horse file name taken by a link, 消去") << Kind::RaceData << u".ddt"_qs << -1 << true << true << Status::FiledDiffers;
    }
    void filedBefore()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, removed);
        QFETCH(int, changed);
        QFETCH(bool, asLink);
        QFETCH(bool, deleteArchive);
        QFETCH(Status, status);
        Root r;
        auto m = members(kind, raceDay(u"05"_qs));
        QVERIFY(makeArchive(archiveName(kind), m));
        QVERIFY(!import::fileArchive(kind, root::lzh() + archiveName(kind), false).failed());
        const QString filed = (kind == Kind::RaceData ? root::meeting(u8("東京"), u"3"_qs) : root::seiseki()) + u8("96東京31");
        if (!removed.isEmpty()) {
            QVERIFY(QFile::remove(filed + removed));
            if (asLink)
                QVERIFY(QFile::link(r.outer.path() + u"/nowhere", filed + removed));
        }
        if (changed >= 0) {
            QByteArray& bytes = m[std::size_t(changed)].bytes;
            bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'x' ? 'y' : 'x';
        }
        const QString second = archiveName(kind, "96053301b");
        QVERIFY(makeArchive(second, m));
        const auto before = snapshot();

        const import::Outcome o = import::fileArchive(kind, root::lzh() + second, deleteArchive);
        QCOMPARE(o.status, status);
        const QMap<Status, QString> texts = {{Status::AlreadyFiled, u8("もう解凍してますよ")},
                                             {Status::PartlyFiled, u8("欠けていたﾌｧｲﾙを補いました")},
                                             {Status::FiledDiffers, u8("解凍済みのﾌｧｲﾙと内容が違います")}};
        QCOMPARE(o.text, texts.value(status));
        auto expected = before;
        if (status == Status::PartlyFiled) // the missing file is the member, the other one untouched
            expected[QDir(root::dir()).relativeFilePath(filed + removed)] = m[removed == u".dat" ? 0 : 1].bytes;
        QCOMPARE(snapshot(), expected);
        QCOMPARE(QFile::exists(root::lzh() + second), !deleteArchive || status == Status::FiledDiffers);
        QVERIFY(QFile::exists(root::lzh() + archiveName(kind)));
    }

    // Packers of the DOS era stored member names in capitals.
    void memberNamesInAnyCase_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("race data") << Kind::RaceData << QStringList{u"JRA#DEN1.DAT"_qs, u"Jra#Umaj.Dat"_qs}
                                   << QStringList{u8("開催場/東京"), u8("開催場/東京/3"), u8("開催場/東京/3/96東京31.dat"), u8("開催場/東京/3/96東京31.ddt")};
        QTest::newRow("results") << Kind::Results << QStringList{u"JRA#SEI1.DAT"_qs} << QStringList{u8("成績/96東京31.sei")};
    }
    void memberNamesInAnyCase()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        Root r;
        auto m = members(kind, raceDay(u"05"_qs));
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i].name = names[qsizetype(i)];
        QVERIFY(makeArchive(archiveName(kind), m));
        const auto before = snapshot();
        const import::Outcome o = import::fileArchive(kind, root::lzh() + archiveName(kind), true);
        QVERIFY2(!o.failed(), qPrintable(o.text));
        const auto after = snapshot();
        QCOMPARE(added(before, after), expected);
        QCOMPARE(after.value(expected.last()), m.back().bytes);
        QVERIFY(!QFile::exists(root::lzh() + archiveName(kind)));
    }

    // A move that fails for another reason than an existing file is reported as that failure.
    void moveFailsAcrossDevices()
    {
        QTemporaryDir other(u"/dev/shm/turfscan-XXXXXX"_qs);
        Root r;
        if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(r.dir).device())
            QSKIP("needs a second file system at /dev/shm");
        QVERIFY(QDir().mkpath(root::racecourse(u8("東京"))));
        QVERIFY(QFile::link(other.path(), root::meeting(u8("東京"), u"3"_qs).chopped(1)));
        QVERIFY(makeArchive(archiveName(Kind::RaceData), members(Kind::RaceData, raceDay(u"05"_qs))));
        const auto before = snapshot();

        const import::Outcome o = import::fileArchive(Kind::RaceData, root::lzh() + archiveName(Kind::RaceData), true);
        QCOMPARE(o.status, Status::Failed);
        QVERIFY2(o.text.contains(u8("移動できません")), qPrintable(o.text));
        QVERIFY(!o.text.contains(u8("もう解凍してますよ")));
        QCOMPARE(snapshot(), before);
        QVERIFY(QDir(other.path()).isEmpty());
        QVERIFY(QFile::exists(root::lzh() + archiveName(Kind::RaceData)));
    }

    void failure_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message"); // part of what the message says

        QTest::newRow("foreign archive") << Kind::RaceData << u"foreign"_qs << u"jra#den1.dat"_qs;
        QTest::newRow("card file without horse file") << Kind::RaceData << u"cardOnly"_qs << u"jra#umaj.dat"_qs;
        QTest::newRow("race data named as results") << Kind::Results << u"wrongKind"_qs << u"jra#sei1.dat"_qs;
        QTest::newRow("not an archive") << Kind::RaceData << u"notArchive"_qs << u8("LHA のアーカイブではありません");
        QTest::newRow("corrupted horse file") << Kind::RaceData << u"corrupted"_qs << u"CRC"_qs;
        QTest::newRow("header cut short") << Kind::RaceData << u"shortHeader"_qs << u"jra#den1.dat"_qs;
        QTest::newRow("meeting number names no folder") << Kind::RaceData << u"slash"_qs << u"jra#den1.dat"_qs;
        QTest::newRow("meeting number names the racecourse folder") << Kind::RaceData << u"dot"_qs << u"jra#den1.dat"_qs;
        QTest::newRow("results header cut short") << Kind::Results << u"shortHeader"_qs << u"jra#sei1.dat"_qs;
        QTest::newRow("card file in two cases") << Kind::RaceData << u"twoCases"_qs << u8("大文字と小文字を違えて複数あります");
        QTest::newRow("horse file of another day") << Kind::RaceData << u"otherHorses"_qs << u8("出馬表と馬ﾌｧｲﾙが合いません");
        QTest::newRow("no module") << Kind::RaceData << u"noModule"_qs << u8("解凍モジュール");
        QTest::newRow("no 成績 folder") << Kind::Results << u"noResultsFolder"_qs << u8("成績");
        QTest::newRow("no archive") << Kind::RaceData << u"noArchive"_qs << u8("ありません");
    }
    void failure()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        Root r;
        const QString archive = root::lzh() + archiveName(kind);
        auto m = members(setup == u"wrongKind" ? Kind::RaceData : kind, raceDay(u"05"_qs));
        if (setup == u"foreign")
            m = {{u"readme.txt"_qs, "not race data"}};
        if (setup == u"cardOnly")
            m.pop_back();
        if (setup == u"twoCases")
            m.push_back({u"JRA#DEN1.DAT"_qs, m.front().bytes});
        if (setup == u"shortHeader")
            m.front().bytes = "059";
        if (setup == u"otherHorses") {
            auto other = raceDay(u"05"_qs);
            other.races.front().runners.push_back(model::Runner{});
            m.back().bytes = model::horseFile(other);
        }
        if (setup == u"slash" || setup == u"dot")
            m.front().bytes.replace(4, 1, setup == u"slash" ? "/" : ".");
        if (setup == u"corrupted")
            m.back().bytes = compressible();
        if (setup != u"noArchive")
            QVERIFY(makeArchive(archiveName(kind), m));
        if (setup == u"notArchive")
            QVERIFY(model::writeBytes(archive, "plain text, not an archive"));
        if (setup == u"corrupted")
            QVERIFY(model::writeBytes(archive, corruptLastMember(readAll(archive))));
        if (setup == u"noResultsFolder")
            QVERIFY(QDir(root::seiseki()).removeRecursively());
        QTemporaryDir empty;
        if (setup == u"noModule")
            qputenv("TURFSCAN_LHA_MODULE_DIR", QFile::encodeName(empty.path()));
        const auto before = snapshot();
        const QByteArray archiveBytes = readAll(archive);

        const import::Outcome o = import::fileArchive(kind, archive, true);
        qputenv("TURFSCAN_LHA_MODULE_DIR", TS_BIN_DIR);
        QCOMPARE(o.status, Status::Failed);
        QVERIFY2(o.text.contains(message), qPrintable(o.text));
        // Nothing filed, moved or deleted; no leftovers.
        QCOMPARE(snapshot(), before);
        QCOMPARE(readAll(archive), archiveBytes);
        QCOMPARE(QFile::exists(archive), setup != u"noArchive");
    }

    // The first line says in words what went wrong; the module's own report follows as detail.
    void archiveProblems_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("firstLine"); // %1 the archive's name
        QTest::addColumn<QString>("detail");
        QTest::newRow("card file cut short") << u"cutInCard"_qs << u8("%1 が壊れていて、jra#den1.dat を取り出せませんでした。") << u"Truncated"_qs;
        QTest::newRow("horse file cut short") << u"cutInHorse"_qs << u8("%1 が壊れていて、jra#umaj.dat を取り出せませんでした。") << u"Truncated"_qs;
        QTest::newRow("horse file corrupted") << u"corrupted"_qs << u8("%1 が壊れていて、jra#umaj.dat を取り出せませんでした。") << u"CRC"_qs;
        QTest::newRow("header cut short") << u"cutInHeader"_qs << u8("%1 は壊れているか、LHA のアーカイブではありません。") << u"unreadable"_qs;
        QTest::newRow("horse file far too large") << u"tooLarge"_qs << u8("%1 の jra#umaj.dat は大きすぎて、取り出せませんでした。") << u"4194304"_qs;
        QTest::newRow("foreign archive") << u"foreign"_qs
            << u8("%1 から jra#den1.dat と jra#umaj.dat を取り出せませんでした。壊れているか、競走馬データのアーカイブではありません。")
            << u"1 not asked for"_qs;
    }
    void archiveProblems()
    {
        QFETCH(QString, setup);
        QFETCH(QString, firstLine);
        QFETCH(QString, detail);
        Root r;
        const QString name = archiveName(Kind::RaceData);
        auto m = members(Kind::RaceData, raceDay(u"05"_qs));
        m.back().bytes = setup == u"tooLarge" ? compressible().repeated(600) : compressible();
        if (setup == u"foreign")
            m = {{u"readme.txt"_qs, "not race data"}};
        QVERIFY(makeArchive(name, m));
        const QByteArray bytes = readAll(root::lzh() + name);
        const auto spans = memberSpans(bytes);
        QCOMPARE(spans.size(), m.size());
        if (setup == u"cutInCard")
            QVERIFY(model::writeBytes(root::lzh() + name, bytes.left(spans[0].data + 10)));
        if (setup == u"cutInHorse")
            QVERIFY(model::writeBytes(root::lzh() + name, bytes.left((spans[1].data + spans[1].end) / 2)));
        if (setup == u"cutInHeader")
            QVERIFY(model::writeBytes(root::lzh() + name, bytes.left(spans[0].start + 12)));
        if (setup == u"corrupted")
            QVERIFY(model::writeBytes(root::lzh() + name, corruptLastMember(bytes)));
        const auto before = snapshot();

        const import::Outcome o = import::fileArchive(Kind::RaceData, root::lzh() + name, true);
        QCOMPARE(o.status, Status::Failed);
        QCOMPARE(o.text.section(u'\n', 0, 0), firstLine.arg(name));
        QVERIFY2(o.text.section(u'\n', 1).contains(detail), qPrintable(o.text));
        QCOMPARE(snapshot(), before);
        QVERIFY(QFile::exists(root::lzh() + name));
    }

    // Staging folders left by killed runs go at the start of the next import, however young (it
    // holds the writer lock, so none is another run's), also when there is nothing to file; folders
    // of other names are not the program's.
    void staleStagingRemoved()
    {
        Root r;
        const QStringList folders = {u".unpack-Ab12Cd"_qs, u".unpack-YOUNG1"_qs, u".unpack-toolong1"_qs, u"unpack-Ab12Cd"_qs};
        for (const QString& f : folders) {
            QVERIFY(QDir().mkpath(root::dir() + f + u"/inner"));
            QVERIFY(model::writeBytes(root::dir() + f + u"/jra#den1.dat", "left behind"));
        }
        QString out;
        QCOMPARE(runImport(r.dir, {}, &out), 0);
        QVERIFY(out.isEmpty()); // no archives
        QVERIFY(!QFileInfo::exists(root::dir() + u".unpack-YOUNG1"));
        QVERIFY(!QFileInfo::exists(root::dir() + u".unpack-Ab12Cd"));
        QVERIFY(QFileInfo::exists(root::dir() + u".unpack-toolong1"));
        QVERIFY(QFileInfo::exists(root::dir() + u"unpack-Ab12Cd"));
    }

    // The module on its own, run in the data root as the original ran it.
    void moduleRefuses_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("mustNotExist"); // relative to the root
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("extracted"); // besides "ok.txt"

        // The rows without archive bytes are built in the test: they need the scratch folder's path
        // or the system's lha.
        const Crafted ok{"ok.txt", "fine"};
        const QString outer = u"../"_qs;
        QTest::newRow("absolute path") << QByteArray() << outer + u"abs.txt" << 1 << QStringList{};
        QTest::newRow("dot dot") << craftedArchive({ok, {"up.txt", "escaped", "../"}}) << outer + u"up.txt" << 1
                                 << QStringList{};
        QTest::newRow("symbolic link") << craftedArchive({ok, {"lnk|/etc/passwd", {}, {}, 0120777}}) << u"lnk"_qs << 1
                                       << QStringList{};
        QTest::newRow("own settings file") << craftedArchive({ok, {"KISHU.INI", "evil.dat"}}) << QString() << 1
                                           << QStringList{};
        QTest::newRow("own file, CP932 name")
            << craftedArchive({ok, {cp932::encode(u8("基準Ｔ.yes")), "0000"}}) << QString() << 1 << QStringList{};
        QTest::newRow("corrupted member") << QByteArray() << u"big.dat"_qs << 1 << QStringList{};
        const Crafted undecodable{"\x81\x20\xa0.txt", "lost name"};
        QTest::newRow("undecodable name first") << craftedArchive({undecodable, ok}) << QString() << 1 << QStringList{};
        QTest::newRow("undecodable name between") << craftedArchive({ok, undecodable, {"b.txt", "after"}}) << QString() << 1
                                                  << QStringList{u"b.txt"_qs};
        QTest::newRow("undecodable name last") << craftedArchive({ok, undecodable}) << QString() << 1 << QStringList{};
        QTest::newRow("size understated") << craftedArchive({ok, {"big.dat", QByteArray(5 << 20, 'x'), {}, 0100644, 10}})
                                          << u"big.dat"_qs << 1 << QStringList{};
        QTest::newRow("CP932 name decoded")
            << craftedArchive({ok, {cp932::encode(u8("馬券ﾒﾓ.txt")), "memo"}}) << QString() << 0
            << QStringList{u8("馬券ﾒﾓ.txt")};
    }
    void moduleRefuses()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, mustNotExist);
        QFETCH(int, result);
        QFETCH(QStringList, extracted);
        Root r;
        const QString path = root::lzh() + u"9hostile.lzh";
        if (QByteArrayView(QTest::currentDataTag()) == "absolute path")
            archive = craftedArchive({{"ok.txt", "fine"}, {"abs.txt", "escaped", QFile::encodeName(r.outer.path() + u'/')}});
        if (QByteArrayView(QTest::currentDataTag()) == "corrupted member") {
            QVERIFY(makeArchive(u"9hostile.lzh"_qs, {{u"ok.txt"_qs, "fine"}, {u"big.dat"_qs, compressible()}}));
            archive = corruptLastMember(readAll(path));
        }
        QVERIFY(model::writeBytes(path, archive));
        const auto own = snapshot();

        LhaFunction lha = lhaFunction();
        QVERIFY(lha);
        QByteArray buffer(8000, '\x7f');
        QCOMPARE(lha("", buffer.data(), 0), 0);
        QCOMPARE(buffer, QByteArray(8000, '\x7f')); // size 0: the buffer is not touched
        const QByteArray command = "x " + QFile::encodeName(path);
        const int got = lha(command.constData(), buffer.data(), int(buffer.size()));
        const QString report = QString::fromUtf8(buffer.constData());
        QVERIFY2(got == result, qPrintable(report));

        QCOMPARE(r.outside(), QStringList{u8("data root's")});
        if (!mustNotExist.isEmpty())
            QVERIFY2(!QFileInfo(root::dir() + mustNotExist).exists() && !QFileInfo(root::dir() + mustNotExist).isSymLink(),
                     qPrintable(mustNotExist));
        // The program's files as they were; the good member written; nothing else, no temporary file.
        QMap<QString, QByteArray> expected = own;
        expected[u"ok.txt"_qs] = "fine";
        for (const QString& e : extracted)
            QVERIFY2(snapshot().contains(e), qPrintable(e));
        const auto after = snapshot();
        for (const QString& e : extracted)
            expected[e] = after.value(e);
        QCOMPARE(after, expected);
        if (result != 0)
            QVERIFY2(report.contains(u"not extracted"), qPrintable(report));
    }

    // Hostile members beside a good day: the day is filed, nothing else leaves the archive.
    void hostileMembersBesideADay()
    {
        Root r;
        const auto day = raceDay(u"05"_qs);
        QVERIFY(model::writeBytes(root::lzh() + u"9mixed.lzh",
                                    craftedArchive({{"Kishu.ini", "evil.dat"},
                                                    {"up.txt", "escaped", "../"},
                                                    {"jra#den1.dat", model::cardFile(day)},
                                                    {"jra#umaj.dat", model::horseFile(day)},
                                                    {"lnk|/etc/passwd", {}, {}, 0120777}})));
        const auto before = snapshot();
        const import::Outcome o = import::fileArchive(Kind::RaceData, root::lzh() + u"9mixed.lzh", false);
        QCOMPARE(o.status, Status::NewRacecourse);
        QCOMPARE(added(before, snapshot()),
                 (QStringList{u8("開催場/東京"), u8("開催場/東京/3"), u8("開催場/東京/3/96東京31.dat"), u8("開催場/東京/3/96東京31.ddt")}));
        QCOMPARE(r.outside(), QStringList{u8("data root's")});
        QCOMPARE(readAll(root::dir() + u"Kishu.ini"), QByteArray("kishu.dat\r\n"));
    }

    // --- The two windows ---

    void windowLists_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("Form6") << Kind::RaceData << u8("競走馬ﾌｧｲﾙ解凍") << QStringList{u"9601.lzh"_qs, u"9602.lzh"_qs};
        QTest::newRow("Form9") << Kind::Results << u8("成績ﾌｧｲﾙ解凍") << QStringList{u"s9601.lzh"_qs};
    }
    void windowLists()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, caption);
        QFETCH(QStringList, listed);
        Root r;
        for (const char* name : {"9601.lzh", "9602.lzh", "s9601.lzh", "a9601.lzh", "9601.txt"})
            QVERIFY(model::writeBytes(root::lzh() + u8(name), "x"));
        auto* w = openWindow(kind);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(w->windowModality(), Qt::ApplicationModal);
        QCOMPARE(items(w->File1), listed);
        // With the focus in the list and nothing selected, no archive is drawn marked.
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->File1->setFocus();
        QTRY_VERIFY(w->File1->hasFocus());
        QVERIFY(w->File1->selectedItems().isEmpty());
        QPalette marked = w->File1->palette();
        marked.setColor(QPalette::Highlight, Qt::red);
        w->File1->setPalette(marked);
        const QImage list = w->File1->viewport()->grab().toImage();
        for (int i = 0; i < w->File1->count(); ++i) {
            const QRect row = w->File1->visualItemRect(w->File1->item(i));
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = row.left(); x <= row.right(); ++x) {
                    const QColor c = list.pixelColor(x, y);
                    QVERIFY2(c.red() - c.blue() < 40, qPrintable(u"row %1 at %2, %3"_qs.arg(i).arg(x).arg(y)));
                }
        }
        QVERIFY(w->Label2->text().isEmpty());
        QVERIFY(!w->Check1->isChecked());
        QCOMPARE(w->Check1->text(), u8("消去?"));
        QCOMPARE(w->Command1->text(), u8("解凍"));
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QVERIFY(!w->isVisible());
    }

    void windowRuns_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("firstStatus");
        QTest::newRow("Form6, 解凍") << Kind::RaceData << false << u8("新たに開催場所、回を作成しました");
        QTest::newRow("Form6, double click") << Kind::RaceData << true << u8("新たに開催場所、回を作成しました");
        QTest::newRow("Form9, 解凍") << Kind::Results << false << u8("終わりました");
        QTest::newRow("Form9, double click") << Kind::Results << true << u8("終わりました");
    }
    void windowRuns()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, doubleClick);
        QFETCH(QString, firstStatus);
        Root r;
        const QString first = archiveName(kind), second = archiveName(kind, "96053301b");
        QVERIFY(makeArchive(first, members(kind, raceDay(u"05"_qs))));
        QVERIFY(makeArchive(second, members(kind, raceDay(u"05"_qs))));
        // The open data set is not the unpacking window's: files it did not open stay open.
        QVERIFY(files().open(StandardTimeFileNo, root::dir() + u8("基準Ｔ.yes")));
        QVERIFY(files().open(JockeyFileNo, root::dir() + u8("Kishu.ini")));
        Messages messages;
        auto* w = openWindow(kind);
        QVERIFY(w);
        auto run = [&](const QString& name) {
            select(w->File1, name);
            if (doubleClick) {
                const auto item = w->File1->findItems(name, Qt::MatchExactly).first();
                const QPoint at = w->File1->visualItemRect(item).center();
                QTest::mouseClick(w->File1->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(w->File1->viewport(), Qt::LeftButton, {}, at);
            } else {
                QTest::mouseClick(w->Command1, Qt::LeftButton);
            }
        };

        w->Check1->setChecked(true);
        run(first);
        QCOMPARE(w->Label2->text(), firstStatus);
        QCOMPARE(items(w->File1), QStringList{second}); // deleted and gone from the list
        w->Check1->setChecked(false);
        run(second);
        QCOMPARE(w->Label2->text(), u8("もう解凍してますよ"));
        QCOMPARE(items(w->File1), QStringList{second});
        QVERIFY(messages.seen.empty());
        QVERIFY(w->Command1->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(files().isOpen(StandardTimeFileNo));
        QVERIFY(files().isOpen(JockeyFileNo));
    }

    void windowMessages_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("selectArchive");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hourglassGone");
        QTest::newRow("Form6, nothing selected") << Kind::RaceData << false << u8("ﾌｧｲﾙを選択して下さい") << true;
        QTest::newRow("Form9, nothing selected") << Kind::Results << false << u8("ﾌｧｲﾙを選択して下さい") << true;
        QTest::newRow("Form6, foreign archive") << Kind::RaceData << true << u8("jra#den1.dat") << true;
        QTest::newRow("Form9, foreign archive") << Kind::Results << true << u8("jra#sei1.dat") << true;
    }
    void windowMessages()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, selectArchive);
        QFETCH(QString, message);
        Root r;
        QVERIFY(makeArchive(archiveName(kind), {{u"readme.txt"_qs, "not race data"}}));
        Messages messages;
        auto* w = openWindow(kind);
        QVERIFY(w);
        messages.window = w;
        if (selectArchive)
            select(w->File1, archiveName(kind));
        w->Check1->setChecked(true);
        QTest::mouseClick(w->Command1, Qt::LeftButton);

        QCOMPARE(messages.seen.size(), std::size_t(1));
        const auto& seen = messages.seen.front();
        QVERIFY2(seen.message.text.contains(message), qPrintable(seen.message.text));
        QCOMPARE(seen.message.title, u8("ターフスキャン"));
        QCOMPARE(seen.message.icon, ui::Icon::Exclamation);
        QCOMPARE(seen.message.buttons, ui::Buttons::Ok);
        QVERIFY(!seen.command1Enabled); // the run's button stays disabled until it ends
        QVERIFY(!seen.hourglass);
        QVERIFY(w->Command1->isEnabled());
        QVERIFY(w->Label2->text().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(QFile::exists(root::lzh() + archiveName(kind))); // 消去? applies to completed runs only
    }

    // --- Interrupted and failing runs ---

    // Every step of filing fails in turn, once or from then on (a disk gone bad), with each reason:
    // the run says why, a day is filed whole or not at all, nothing filed changes, the archive stays
    // unless all of it is filed, and a run on a sound disk completes the day.
    // An archive filed but not deleted fails `import --delete`: the day stands filed, the archive is
    // kept, and the reason is named.
    void deletionRefused()
    {
        if (geteuid() != 0)
            QSKIP("mounting the archive folder read-only needs root");
        Root r;
        QVERIFY(makeArchive(archiveName(Kind::RaceData), members(Kind::RaceData, raceDay(u"05"_qs))));
        const QByteArray lzh = QFile::encodeName(root::lzh());
        if (::mount(lzh.constData(), lzh.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("no bind mount could be made here");
        const auto unmount = qScopeGuard([&] { ::umount2(lzh.constData(), MNT_DETACH); });
        QVERIFY(::mount(nullptr, lzh.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);

        QProcess p;
        p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", {u"import"_qs, u"--root"_qs, r.dir, u"--delete"_qs});
        QVERIFY(p.waitForFinished(60000));
        const QString errors = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(errors.contains(u8("を消去できません (") + QString::fromLocal8Bit(std::strerror(EROFS))), qPrintable(errors));
        QVERIFY(QFile::exists(root::lzh() + archiveName(Kind::RaceData)));
        QVERIFY(QFile::exists(root::dir() + u8("開催場/東京/3/96東京31.dat")));
        QVERIFY(QFile::exists(root::dir() + u8("開催場/東京/3/96東京31.ddt")));
    }

    void faultAtEveryStep_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("removed"); // filed before, then taken away; empty: a new day
        QTest::newRow("race data, new racecourse") << Kind::RaceData << QString();
        QTest::newRow("race data, horse file missing") << Kind::RaceData << u".ddt"_qs;
        QTest::newRow("results") << Kind::Results << QString();
        QTest::newRow("results filed before") << Kind::Results << u"-"_qs;
    }
    void faultAtEveryStep()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, removed);
        const auto m = members(kind, raceDay(u"05"_qs));
        const QString base = (kind == Kind::RaceData ? u8("開催場/東京/3/") : u8("成績/")) + u8("96東京31");
        const QStringList suffixes = kind == Kind::RaceData ? QStringList{u".dat"_qs, u".ddt"_qs} : QStringList{u".sei"_qs};
        QByteArray archive;
        {
            Root once;
            QVERIFY(makeArchive(archiveName(kind), m));
            archive = readAll(root::lzh() + archiveName(kind));
        }
        std::unique_ptr<Root> r;
        auto setUp = [&] {
            r.reset();
            r = std::make_unique<Root>();
            QVERIFY(model::writeBytes(root::lzh() + archiveName(kind), archive));
            if (removed.isEmpty())
                return;
            QVERIFY(import::fileArchive(kind, root::lzh() + archiveName(kind), false).filed());
            if (removed.startsWith(u'.'))
                QVERIFY(QFile::remove(root::dir() + base + removed));
        };
        // The day's files stand either as before the run or all filed as the members.
        auto wholeOrNothing = [&](const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after) {
            if (after == before)
                return true;
            for (qsizetype i = 0; i < suffixes.size(); ++i)
                if (after.value(base + suffixes[i]) != m[std::size_t(i)].bytes)
                    return false;
            return true;
        };

        std::vector<fs::Step> steps; // of a run that nothing disturbs
        setUp();
        auto previous = fs::setFaultHook([&](fs::Step s, const QString&) { steps.push_back(s); return 0; });
        QVERIFY(import::fileArchive(kind, root::lzh() + archiveName(kind), true).filed());
        fs::setFaultHook(previous);
        QVERIFY(!steps.empty());
        // A rename is durable only between a flush of the file before it and of its folder after it.
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i] == fs::Step::Rename) {
                QVERIFY2(i > 0 && steps[i - 1] == fs::Step::SyncFile, qPrintable(QString::number(i)));
                QVERIFY2(i + 1 < steps.size() && steps[i + 1] == fs::Step::SyncFolder, qPrintable(QString::number(i)));
            }

        int runs = 0;
        for (bool persistent : {false, true}) {
            for (int err : {ENOSPC, EIO, EACCES}) {
                const QString reason = QString::fromLocal8Bit(std::strerror(err));
                for (int k = 0; k < int(steps.size()); ++k) {
                    setUp();
                    const auto before = snapshot();
                    const QByteArray archiveBytes = readAll(root::lzh() + archiveName(kind));
                    int n = 0;
                    previous = fs::setFaultHook([&](fs::Step, const QString&) {
                        const int at = n++;
                        return at == k || (persistent && at > k) ? err : 0;
                    });
                    const import::Outcome o = import::fileArchive(kind, root::lzh() + archiveName(kind), true);
                    fs::setFaultHook(previous);
                    ++runs;
                    const QString where = u"%1 step %2 (%3), %4"_qs.arg(persistent ? u"from"_qs : u"at"_qs).arg(k)
                                              .arg(QLatin1String(fs::stepName(steps[std::size_t(k)])), reason);
                    const auto after = snapshot();
                    const bool archiveKept = readAll(root::lzh() + archiveName(kind)) == archiveBytes;
                    // The reason reaches the user: in the failure, or in the message of the deletion.
                    QVERIFY2((o.failed() ? o.text : o.deleteError).contains(reason), qPrintable(where + u": " + o.text));
                    if (o.failed()) {
                        QVERIFY2(archiveKept, qPrintable(where));
                        if (!persistent) // taking back a move can fail only on a disk that keeps failing
                            QVERIFY2(after == before, qPrintable(where + u": " + o.text));
                    } else {
                        QVERIFY2(wholeOrNothing({}, after), qPrintable(where));
                        QVERIFY2(archiveKept, qPrintable(where)); // the deletion is what failed
                    }
                    for (qsizetype i = 0; i < suffixes.size(); ++i) // a file that stands is its member
                        QVERIFY2(!after.contains(base + suffixes[i]) || after.value(base + suffixes[i]) == m[std::size_t(i)].bytes,
                                 qPrintable(where));
                    if (!persistent)
                        QVERIFY2(wholeOrNothing(before, after), qPrintable(where));
                    // Once the disk is sound again, a run completes the day.
                    const import::Outcome again = import::fileArchive(kind, root::lzh() + archiveName(kind), true);
                    QVERIFY2(again.filed() && again.deleteError.isEmpty(), qPrintable(where + u": " + again.text));
                    QVERIFY2(wholeOrNothing({}, snapshot()), qPrintable(where));
                    QVERIFY(!QFile::exists(root::lzh() + archiveName(kind)));
                }
            }
        }
        QStringList names;
        for (fs::Step s : steps)
            names << QLatin1String(fs::stepName(s));
        qInfo("%s: %d steps (%s), %d runs with a fault injected", QTest::currentDataTag(), int(steps.size()),
              qPrintable(names.join(u", ")), runs);
    }

    // turfscan-cli import killed before each step of its file-system work on a batch, in turn:
    // whatever the step, what stands filed is its member, an archive is gone only once its day
    // stands filed whole, and a second run files every day byte for byte with nothing doubled.
    void killedAnywhere()
    {
        std::vector<model::Member> archives;   // name and bytes, built once
        QMap<QString, QByteArray> filed;         // what the batch files, relative to the root
        QMap<QString, QStringList> filedBy;      // archive name: the files it files
        {
            Root r;
            const std::pair<const char*, const char*> days[] = {{"05", "96053301"}, {"05", "96053302"}, {"06", "96063301"},
                                                                {"09", "96093301"}, {"12", "96123301"}};
            int nithi = 0;
            for (const auto& [course, stem] : days) {
                auto day = raceDay(u8(course));
                day.nithi = QString::number(++nithi);
                for (Kind kind : {Kind::RaceData, Kind::Results}) {
                    const QString name = archiveName(kind, stem);
                    QVERIFY(makeArchive(name, members(kind, day)));
                    archives.push_back({name, readAll(root::lzh() + name)});
                }
            }
            for (const auto& a : archives) {
                const auto before = snapshot();
                QCOMPARE(runImport(r.dir, {u"--delete"_qs, r.dir + u"lzh/" + a.name}), 0);
                const auto after = snapshot();
                for (const QString& path : added(before, after))
                    if (path.contains(u'.')) {
                        filed[path] = after.value(path);
                        filedBy[a.name] << path;
                    }
            }
            QCOMPARE(filed.size(), 15);
        }
        auto layOut = [&](const Root& r) {
            for (const auto& a : archives)
                QVERIFY(model::writeBytes(r.dir + u"lzh/" + a.name, a.bytes));
        };
        auto killable = [](const QString& dir, int step) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"TS_KILL_AT_STEP"_qs, QString::number(step));
            p.setProcessEnvironment(env);
            p.start(u8(TS_BIN_DIR) + u"/turfscan-cli-killable", {u"import"_qs, u"--root"_qs, dir, u"--delete"_qs});
            p.waitForFinished(60000);
            return std::pair{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                             QString::fromUtf8(p.readAllStandardError())};
        };
        int steps = 0; // of a run that nothing disturbs
        {
            Root r;
            layOut(r);
            const auto [code, errors] = killable(r.dir, 0);
            QCOMPARE(code, 0);
            const qsizetype at = errors.lastIndexOf(u"steps "_qs);
            QVERIFY2(at >= 0, qPrintable(errors));
            steps = errors.mid(at + 6).trimmed().toInt();
            QVERIFY(steps > 0);
        }

        QSet<QString> states;      // what the kills left: filed files, archives left, staging folders
        QSet<int> archiveCounts;   // archives left after a kill
        for (int step = 1; step <= steps; ++step) {
            Root r;
            layOut(r);
            QCOMPARE(killable(r.dir, step).first, -1);

            const auto left = snapshot();
            int filedNow = 0, staging = 0;
            for (auto it = left.cbegin(); it != left.cend(); ++it) {
                if (it.key().startsWith(u".unpack-")) {
                    staging += it.value() == "<dir>";
                    continue;
                }
                if (it.value() == "<dir>" || !it.key().contains(u'/'))
                    continue;
                QVERIFY2(filed.value(it.key()) == it.value(), qPrintable(it.key()));
                ++filedNow;
            }
            const QStringList archivesLeft = QDir(r.dir + u"lzh").entryList(QDir::Files);
            states.insert(u"%1 filed, %2 archives, %3 staging"_qs.arg(filedNow).arg(archivesLeft.size()).arg(staging));
            archiveCounts.insert(int(archivesLeft.size()));
            for (const auto& a : archives) // an archive gone: its day stands filed whole
                if (!archivesLeft.contains(a.name))
                    for (const QString& path : filedBy.value(a.name))
                        QVERIFY2(left.value(path) == filed.value(path), qPrintable(a.name + u": " + path));

            QCOMPARE(runImport(r.dir, {u"--delete"_qs}), 0);
            QMap<QString, QByteArray> files;
            const auto done = snapshot();
            for (auto it = done.cbegin(); it != done.cend(); ++it)
                if (it.value() != "<dir>" && !it.key().startsWith(u".unpack-") && it.key().contains(u'/'))
                    files[it.key()] = it.value();
            for (const QString& own : {u8("Kishu.ini"), u8("基準Ｔ.yes")})
                QCOMPARE(done.value(own), readAll(root::dir() + own));
            QCOMPARE(files, filed);
            QVERIFY(QDir(r.dir + u"lzh").isEmpty());
        }
        // Killed before the first step nothing is touched; between them, the kills stop the run
        // after every archive in turn (the last archive's deletion is the run's last step).
        QVERIFY(states.contains(u"0 filed, %1 archives, 0 staging"_qs.arg(archives.size())));
        for (int n = 1; n <= int(archives.size()); ++n)
            QVERIFY2(archiveCounts.contains(n), qPrintable(QString::number(n)));
        qInfo("%d kills, one before each step of the run, %d distinct states left; after each re-run %d archives, "
              "%d days, %d filed files checked byte for byte",
              steps, int(states.size()), int(archives.size()), int(archives.size()) / 2, int(filed.size()));
    }

    // A data root and an archive named with bytes that are not UTF-8: the archive is listed, filed
    // and deleted, and named with U+FFFD.
    void namesNotUtf8()
    {
        QByteArray archive;
        const auto m = members(Kind::RaceData, raceDay(u"05"_qs));
        {
            Root once;
            QVERIFY(makeArchive(archiveName(Kind::RaceData), m));
            archive = readAll(root::lzh() + archiveName(Kind::RaceData));
        }
        // Qt's file classes would take these names for others: the bytes go to the system as they are.
        const auto rawRead = [](const QByteArray& path) {
            QFile f;
            std::FILE* c = std::fopen(path.constData(), "rb");
            return c && f.open(c, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ? f.readAll() : QByteArray();
        };
        QTemporaryDir outer;
        const QByteArray rootBytes = QFile::encodeName(outer.path()) + "/data\xff";
        // Renamed back at the end, so that the scratch folder's removal finds the files by their names.
        const auto cleanUp = qScopeGuard([&] { ::rename(rootBytes.constData(), QFile::encodeName(outer.path() + u"/data").constData()); });
        for (const QByteArray& folder : {rootBytes, QByteArray(rootBytes + "/lzh")})
            QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        const QByteArray archivePath = rootBytes + "/lzh/9\xff.lzh";
        {
            QFile f;
            QVERIFY(f.open(std::fopen(archivePath.constData(), "wb"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(f.write(archive), archive.size());
        }
        const QByteArray before = qgetenv("TURFSCAN_ROOT");
        qputenv("TURFSCAN_ROOT", rootBytes); // a QProcess argument would be made UTF-8 first
        QProcess p;
        p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", {u"import"_qs, u"--delete"_qs});
        QVERIFY(p.waitForFinished(60000));
        qputenv("TURFSCAN_ROOT", before);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), u8("9\uFFFD.lzh\t新たに開催場所、回を作成しました\n"));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(::access(archivePath.constData(), F_OK) != 0);
        const QByteArray filed = rootBytes + QByteArray("/開催場/東京/3/96東京31");
        QCOMPARE(rawRead(filed + ".dat"), m[0].bytes);
        QCOMPARE(rawRead(filed + ".ddt"), m[1].bytes);

        // The window lists it with U+FFFD and files it by the name the folder holds.
        {
            Root once;
            QVERIFY(makeArchive(archiveName(Kind::Results), members(Kind::Results, raceDay(u"05"_qs))));
            archive = readAll(root::lzh() + archiveName(Kind::Results));
        }
        QFile f;
        QVERIFY(f.open(std::fopen(QByteArray(rootBytes + "/lzh/s\xff.lzh").constData(), "wb"), QIODevice::WriteOnly,
                       QFileDevice::AutoCloseHandle));
        QCOMPARE(f.write(archive), archive.size());
        f.close();
        QVERIFY(root::set(fs::decodeName(rootBytes)));
        auto* w = openWindow(Kind::Results);
        QVERIFY(w);
        QCOMPARE(items(w->File1), QStringList{u8("s\uFFFD.lzh")});
        QVERIFY(w->select(fs::decodeName("s\xff.lzh")));
        w->Check1->setChecked(true);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(w->Label2->text(), u8("終わりました"));
        QCOMPARE(w->File1->count(), 0);
        QVERIFY(!rawRead(rootBytes + QByteArray("/成績/96東京31.sei")).isEmpty());
        w->close();
        root::set(QDir::tempPath());
    }

    // --- One writer at a time ---

    // Two imports started together on one root, with and without --delete, many times over: the
    // second waits for the first, so every day ends filed byte for byte and whole, no archive is gone
    // while its day is not filed, and no run reports a failure.
    void pairedImports()
    {
        std::vector<model::Member> archives;
        QMap<QString, QByteArray> filed; // what the batch files, relative to the root
        {
            Root r;
            int nithi = 0;
            for (const auto& [course, stem] : {std::pair{"05", "96053301"}, {"06", "96063301"}, {"09", "96093301"}}) {
                auto day = raceDay(u8(course));
                day.nithi = QString::number(++nithi);
                for (Kind kind : {Kind::RaceData, Kind::Results}) {
                    const QString name = archiveName(kind, stem);
                    QVERIFY(makeArchive(name, members(kind, day)));
                    archives.push_back({name, readAll(root::lzh() + name)});
                }
            }
            const auto before = snapshot();
            QCOMPARE(runImport(r.dir, {}), 0);
            const auto after = snapshot();
            for (const QString& path : added(before, after))
                if (after.value(path) != "<dir>")
                    filed[path] = after.value(path);
            QCOMPARE(filed.size(), 9);
        }
        const QStringList success = {u8("新たに開催場所、回を作成しました"), u8("新たに開催回を追加しました"), u8("終わりました"),
                                     u8("もう解凍してますよ")};
        const std::array<std::pair<bool, bool>, 3> modes = {{{true, true}, {false, false}, {true, false}}};
        const int pairs = 51;
        int waited = 0, lines = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < pairs; ++i) {
            Root r;
            for (const auto& a : archives)
                QVERIFY(model::writeBytes(r.dir + u"lzh/" + a.name, a.bytes));
            const auto [deleteA, deleteB] = modes[std::size_t(i) % modes.size()];
            QProcess a, b;
            auto start = [&](QProcess& p, bool del) {
                QStringList args{u"import"_qs, u"--root"_qs, r.dir};
                if (del)
                    args << u"--delete"_qs;
                p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", args);
            };
            start(a, deleteA);
            start(b, deleteB);
            for (QProcess* p : {&a, &b}) {
                QVERIFY(p->waitForFinished(60000));
                const QString where = u"pair %1, %2"_qs.arg(i).arg(p == &a ? u"A"_qs : u"B"_qs);
                const QString out = QString::fromUtf8(p->readAllStandardOutput());
                const QString errors = QString::fromUtf8(p->readAllStandardError());
                QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(where + u": " + out + errors));
                waited += errors.contains(u8(WaitingForWriterText)) ? 1 : 0;
                const QStringList got = out.split(u'\n', Qt::SkipEmptyParts);
                // A run that waited lists the archives after the other ran: with --delete there, none.
                const bool otherDeleted = p == &a ? deleteB : deleteA;
                QVERIFY2(got.size() == qsizetype(archives.size()) || (otherDeleted && got.isEmpty()),
                         qPrintable(where + u": " + out + errors));
                for (const QString& line : got) // a day that ends filed is never reported as failed
                    QVERIFY2(success.contains(line.section(u'\t', 1)), qPrintable(where + u": " + line));
                lines += int(got.size());
            }
            QMap<QString, QByteArray> files;
            const auto done = snapshot();
            for (auto it = done.cbegin(); it != done.cend(); ++it)
                if (it.value() != "<dir>" && it.key().contains(u'/'))
                    files[it.key()] = it.value();
            QCOMPARE(files, filed); // every day whole, byte for byte, no staging left
            const QStringList left = QDir(r.dir + u"lzh").entryList(QDir::Files);
            QCOMPARE(left.size(), deleteA || deleteB ? 0 : qsizetype(archives.size()));
        }
        qInfo("%d pairs of imports of %d archives (%d with --delete on both, %d on neither, %d on one) in %lld ms; "
              "%d runs waited for the other; %d result lines and %d filed files checked after each pair",
              pairs, int(archives.size()), pairs / 3, pairs / 3, pairs / 3, t.elapsed(), waited, lines, int(filed.size()));
    }

    // An import held just before its second move: a second import waits for it and then finds the day
    // filed, one with --no-wait refuses at once naming the holder, and nothing is moved back.
    void heldImport()
    {
        Root r;
        const auto m = members(Kind::RaceData, raceDay(u"05"_qs));
        QVERIFY(makeArchive(archiveName(Kind::RaceData), m));
        const QString archive = root::lzh() + archiveName(Kind::RaceData);
        QProcess waiting, refused;
        waiting.setReadChannel(QProcess::StandardError);
        QString refusedText;
        int refusedExit = -1;
        bool stillWaiting = false;
        import::Outcome o;
        {
            const WriterLock lock = lockDataRoot(u"turfscan-cli import"_qs);
            QVERIFY(lock.held());
            int renames = 0;
            const auto previous = fs::setFaultHook([&](fs::Step s, const QString&) {
                if (s != fs::Step::Rename || ++renames != 2)
                    return 0;
                waiting.start(u8(TS_BIN_DIR) + u"/turfscan-cli", {u"import"_qs, u"--root"_qs, r.dir, u"--delete"_qs});
                QElapsedTimer t;
                t.start();
                QByteArray said;
                while (!said.contains(WaitingForWriterText) && t.elapsed() < 20000 && waiting.waitForReadyRead(20000))
                    said += waiting.readAllStandardError();
                refused.start(u8(TS_BIN_DIR) + u"/turfscan-cli",
                              {u"import"_qs, u"--root"_qs, r.dir, u"--delete"_qs, u"--no-wait"_qs});
                if (refused.waitForFinished(20000)) {
                    refusedExit = refused.exitCode();
                    refusedText = QString::fromUtf8(refused.readAllStandardError());
                }
                stillWaiting = said.contains(WaitingForWriterText) && !waiting.waitForFinished(300);
                return 0;
            });
            o = import::fileArchive(Kind::RaceData, archive, false);
            fs::setFaultHook(previous);
        }
        QCOMPARE(o.status, Status::NewRacecourse);
        QVERIFY(stillWaiting);
        QCOMPARE(refusedExit, 1);
        QVERIFY2(refusedText.contains(u"turfscan-cli import") && refusedText.contains(QString::number(QCoreApplication::applicationPid())),
                 qPrintable(refusedText));
        QVERIFY(waiting.waitForFinished(20000));
        QCOMPARE(waiting.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(waiting.readAllStandardOutput()), archiveName(Kind::RaceData) + u8("\tもう解凍してますよ\n"));
        QVERIFY(!QFile::exists(archive));
        const QString filed = root::meeting(u8("東京"), u"3"_qs) + u8("96東京31");
        QCOMPARE(readAll(filed + u".dat"), m[0].bytes);
        QCOMPARE(readAll(filed + u".ddt"), m[1].bytes);
    }

    // A window finds the root held by another writer: it says which, and files nothing.
    void windowWhileLocked_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("Form6") << Kind::RaceData;
        QTest::newRow("Form9") << Kind::Results;
    }
    void windowWhileLocked()
    {
        QFETCH(Kind, kind);
        Root r;
        QVERIFY(makeArchive(archiveName(kind), members(kind, raceDay(u"05"_qs))));
        const WriterLock lock = lockDataRoot(u"turfscan-cli import"_qs);
        QVERIFY(lock.held());
        const auto before = snapshot();
        Messages messages;
        auto* w = openWindow(kind);
        QVERIFY(w);
        messages.window = w;
        select(w->File1, archiveName(kind));
        w->Check1->setChecked(true);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(messages.seen.size(), std::size_t(1));
        const QString text = messages.seen.front().message.text;
        QVERIFY2(text.contains(u"turfscan-cli import") && text.contains(QString::number(QCoreApplication::applicationPid())),
                 qPrintable(text));
        QCOMPARE(snapshot(), before);
        QVERIFY(QFile::exists(root::lzh() + archiveName(kind)));
        QVERIFY(w->Command1->isEnabled());
        QVERIFY(w->Label2->text().isEmpty());
    }

    // The archive's name given to another file between extraction and deletion, or the file
    // rewritten in place: what was extracted is filed, the archive there now is kept and named, and
    // the next run files it.
    void archiveReplaced_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("renamed over, before the moves") << int(fs::Step::Rename) << false;
        QTest::newRow("renamed over, at the deletion") << int(fs::Step::Remove) << false;
        QTest::newRow("rewritten in place, at the deletion") << int(fs::Step::Remove) << true;
    }
    void archiveReplaced()
    {
        QFETCH(int, step);
        QFETCH(bool, inPlace);
        Root r;
        const QString archive = root::lzh() + archiveName(Kind::Results);
        auto first = raceDay(u"05"_qs), second = raceDay(u"06"_qs);
        QVERIFY(makeArchive(u"s-second.lzh"_qs, members(Kind::Results, second)));
        const QByteArray reissued = readAll(root::lzh() + u"s-second.lzh");
        QVERIFY(QFile::remove(root::lzh() + u"s-second.lzh"));
        QVERIFY(makeArchive(archiveName(Kind::Results), members(Kind::Results, first)));
        bool replaced = false;
        const auto previous = fs::setFaultHook([&](fs::Step s, const QString&) {
            if (int(s) != step || replaced)
                return 0;
            replaced = true;
            if (inPlace) {
                QFile f(archive);
                if (f.open(QIODevice::ReadWrite | QIODevice::Truncate))
                    f.write(reissued);
            } else {
                model::writeBytes(archive + u".new", reissued);
                QFile::remove(archive);
                QFile::rename(archive + u".new", archive);
            }
            return 0;
        });
        const import::Outcome o = import::fileArchive(Kind::Results, archive, true);
        fs::setFaultHook(previous);
        QVERIFY(replaced);
        QCOMPARE(o.status, Status::Filed);
        QVERIFY2(o.deleteError.contains(u8("解凍中に書庫が置き換えられました")), qPrintable(o.deleteError));
        QCOMPARE(readAll(archive), reissued);
        QVERIFY(QFile::exists(root::seiseki() + u8("96東京31.sei")));
        const import::Outcome next = import::fileArchive(Kind::Results, archive, true);
        QCOMPARE(next.status, Status::Filed);
        QVERIFY(next.deleteError.isEmpty());
        QCOMPARE(readAll(root::seiseki() + u8("96中山31.sei")), members(Kind::Results, second).front().bytes);
        QVERIFY(!QFile::exists(archive));
    }

    // A file that appears at a target after it was looked at (as another writer not holding the
    // lock would put it): the member itself counts as filed; another file makes the run keep the
    // archive, with what it moved taken back and the file found left alone.
    void targetAppears_data()
    {
        QTest::addColumn<bool>("same");
        QTest::newRow("the member") << true;
        QTest::newRow("another file") << false;
    }
    void targetAppears()
    {
        QFETCH(bool, same);
        Root r;
        const auto m = members(Kind::RaceData, raceDay(u"05"_qs));
        QVERIFY(makeArchive(archiveName(Kind::RaceData), m));
        const QString base = root::meeting(u8("東京"), u"3"_qs) + u8("96東京31");
        const QByteArray planted = same ? m[1].bytes : QByteArray("another day's horses");
        const auto previous = fs::setFaultHook([&](fs::Step s, const QString& path) {
            if (s == fs::Step::Rename && path == base + u".ddt")
                model::writeBytes(path, planted);
            return 0;
        });
        const import::Outcome o = import::fileArchive(Kind::RaceData, root::lzh() + archiveName(Kind::RaceData), true);
        fs::setFaultHook(previous);
        QCOMPARE(o.status, same ? Status::NewRacecourse : Status::FiledDiffers);
        QCOMPARE(readAll(base + u".ddt"), planted);
        QCOMPARE(QFile::exists(base + u".dat"), same);
        if (same)
            QCOMPARE(readAll(base + u".dat"), m[0].bytes);
        QCOMPARE(QFile::exists(root::lzh() + archiveName(Kind::RaceData)), !same);
    }

    // Only the day's members are written out, however many others the archive holds.
    void onlyMembersStaged()
    {
        Root r;
        auto m = members(Kind::RaceData, raceDay(u"05"_qs));
        for (int i = 0; i < 20; ++i)
            m.push_back({u"extra%1.dat"_qs.arg(i), compressible().repeated(40)});
        QVERIFY(makeArchive(archiveName(Kind::RaceData), m));
        QStringList staged;
        const auto previous = fs::setFaultHook([&](fs::Step s, const QString&) {
            if (s == fs::Step::Rename && staged.isEmpty())
                for (const QString& folder : QDir(root::dir()).entryList({u".unpack-*"_qs}, QDir::Dirs | QDir::Hidden))
                    staged += QDir(root::dir() + folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            return 0;
        });
        const import::Outcome o = import::fileArchive(Kind::RaceData, root::lzh() + archiveName(Kind::RaceData), false);
        fs::setFaultHook(previous);
        QCOMPARE(o.status, Status::NewRacecourse);
        QCOMPARE(staged, (QStringList{u"jra#den1.dat"_qs, u"jra#umaj.dat"_qs}));
    }

    // --- turfscan-cli import ---

    void cli()
    {
        Root r;
        QVERIFY(makeArchive(u"s96053301.lzh"_qs, members(Kind::Results, raceDay(u"05"_qs))));
        QVERIFY(makeArchive(u"96053301.lzh"_qs, members(Kind::RaceData, raceDay(u"05"_qs))));
        QVERIFY(makeArchive(u"96063301.lzh"_qs, members(Kind::RaceData, raceDay(u"06"_qs))));
        auto run = [&](const QStringList& args, QString* output) {
            QProcess p;
            p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", QStringList{u"import"_qs, u"--root"_qs, r.dir} + args);
            if (!p.waitForFinished(60000))
                return -1;
            *output = QString::fromUtf8(p.readAllStandardOutput());
            return p.exitCode();
        };
        QString out;
        // Every race-data archive first, then every results archive.
        QCOMPARE(run({}, &out), 0);
        QCOMPARE(out, u8("96053301.lzh\t新たに開催場所、回を作成しました\n"
                         "96063301.lzh\t新たに開催場所、回を作成しました\n"
                         "s96053301.lzh\t終わりました\n"));
        QCOMPARE(run({u"--delete"_qs}, &out), 0);
        QCOMPARE(out, u8("96053301.lzh\tもう解凍してますよ\n"
                         "96063301.lzh\tもう解凍してますよ\n"
                         "s96053301.lzh\tもう解凍してますよ\n"));
        QVERIFY(QDir(root::lzh()).isEmpty());

        // A day missing a file is completed; re-issued results are kept and fail the run.
        QVERIFY(QFile::remove(root::meeting(u8("東京"), u"3"_qs) + u8("96東京31.ddt")));
        QVERIFY(makeArchive(u"96053301.lzh"_qs, members(Kind::RaceData, raceDay(u"05"_qs))));
        auto reissued = members(Kind::Results, raceDay(u"05"_qs));
        reissued.front().bytes.chop(1);
        QVERIFY(makeArchive(u"s96053301.lzh"_qs, reissued));
        QCOMPARE(run({u"--delete"_qs}, &out), 1);
        QCOMPARE(out, u8("96053301.lzh\t欠けていたﾌｧｲﾙを補いました\n"
                         "s96053301.lzh\t解凍済みのﾌｧｲﾙと内容が違います\n"));
        QCOMPARE(QDir(root::lzh()).entryList(QDir::Files), QStringList{u"s96053301.lzh"_qs});
        QVERIFY(QFile::remove(root::lzh() + u"s96053301.lzh"));

        // A path is used as given; a name that is neither kind, or a failing archive, fails the run.
        QVERIFY(model::writeBytes(r.outer.path() + u"/9elsewhere.lzh", "not an archive"));
        QCOMPARE(run({r.outer.path() + u"/9elsewhere.lzh", u"readme.lzh"_qs}, &out), 1);
        const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(r.outer.path() + u"/9elsewhere.lzh\t" + u8("9elsewhere.lzh は壊れているか、")));
        QVERIFY(lines[1].startsWith(u"readme.lzh\t"_qs));
        QCOMPARE(run({u"--bogus"_qs}, &out), 2);
    }
};

QTEST_MAIN(TstImport)
#include "tst_import.moc"

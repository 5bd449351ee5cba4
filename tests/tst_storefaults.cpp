// The stores when things go wrong underneath them: a damaged page, a failing step at any point of
// any call, a file of another program under the store's name, the files' modes, a read-only medium.
#include "analysis/ledger.h"
#include "analysis/ownmarkstats.h"
#include "csv/in/runstore.h"
#include "datastore/own/ownstore.h"
#include "platform/sqlite.h"
#include "platform/text.h"
#include "support/tmpfs.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace ts;
using namespace Qt::StringLiterals;
using own::Mark;
using own::Ticket;

namespace {

const QString Day = u"96東京31.dat"_s;

// A data root: the folder and its lzh folder.
QString rootOf(const QTemporaryDir& d)
{
    QDir(d.path()).mkdir(u"lzh"_s);
    return d.path() + u'/';
}

int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One SQL statement on a file, as another program would run it; the first column of its rows.
QStringList query(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QStringList out;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// A store of 18 marks on each of 12 races of 8 days, and as many bets: several pages each.
void fill(own::Store& s)
{
    std::vector<own::Bet> bets;
    for (int d = 0; d < 8; ++d) {
        const QString day = u"96東京3%1.dat"_s.arg(d + 1);
        for (int race = 1; race <= 12; ++race) {
            for (int uma = 1; uma <= 18; ++uma) {
                QVERIFY(s.setMark(day, race, uma, Mark(1 + uma % 6)));
                bets.push_back({0, day, race, Ticket::Win, QString::number(uma), 100 * uma});
            }
        }
    }
    QVERIFY(s.addBets(bets));
    QVERIFY(s.writeNote({u"サクラテスト"_s, 1993}, u"1993"_s, u"重馬場が得意"_s, QDate(2026, 12, 1)));
}

// Overwrites one leaf page of `table` in the closed store with what a failing drive returns.
bool damageLeaf(const QString& path, const char* table)
{
    const QString sql = u"SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 2"_s
                            .arg(QString::fromUtf8(table));
    const QStringList page = query(path, sql.toUtf8().constData());
    const QStringList size = query(path, "PRAGMA page_size");
    if (page.size() != 1 || size.size() != 1)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek((page[0].toLongLong() - 1) * size[0].toLongLong()))
        return false;
    return f.write(QByteArray(64, '\xa5')) == 64;
}

QProcess* cli(QProcess& p, const QStringList& args)
{
    p.start(QStringLiteral(TS_BIN_DIR "/turfscan-cli"), args);
    p.waitForFinished(60000);
    return &p;
}

} // namespace

class TstStoreFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damagedPage_data();
    void damagedPage();
    void failingStepAnywhere();
    void foreignFileRefused_data();
    void foreignFileRefused();
    void earlierStoreTakesTheMark();
    void linkRefusedSayingWhy();
    void fullDiskSaysWhatToDo();
    void modes();
    void readOnlyMedium();
    void exportOnAFullDisk();
    void importByTheNamesBytes();
};

// A damaged page of the marks or the bets: every read of that table fails whole, naming the damage
// and SQLite's own check, never a part of the list; the commands exit 1.
void TstStoreFaults::damagedPage_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("command");
    QTest::newRow("marks, own export") << u"marks"_s << QStringList{u"own"_s, u"export"_s, u"-"_s};
    QTest::newRow("bets, own export") << u"bets"_s << QStringList{u"own"_s, u"export"_s, u"-"_s};
    QTest::newRow("bets, bets --json") << u"bets"_s << QStringList{u"bets"_s, u"--json"_s};
}

void TstStoreFaults::damagedPage()
{
    QFETCH(QString, table);
    QFETCH(QStringList, command);
    QTemporaryDir dir;
    {
        own::Store s;
        s.setRoot(rootOf(dir));
        fill(s);
    }
    const QString path = rootOf(dir) + u8(own::StoreName);
    QVERIFY(damageLeaf(path, table.toUtf8().constData()));

    own::Store s;
    s.setRoot(rootOf(dir));
    const auto damaged = [&] {
        return s.error().contains(u8("own.sqlite が壊れています")) && s.error().contains(u"integrity_check"_s)
            && !s.error().contains(u"integrity_check: ok"_s);
    };
    if (table == u"marks") {
        QVERIFY(s.allMarks().empty());
        QVERIFY2(damaged(), qPrintable(s.error()));
        ownmarks::Counter counter(rootOf(dir));
        for (int race = 1; race <= 12; ++race)
            counter.add(u"96東京3%1.dat"_s.arg(race % 8 + 1), race);
        QVERIFY2(counter.error().contains(u8("壊れています")), qPrintable(counter.error()));
    } else {
        QVERIFY(s.bets().empty());
        QVERIFY2(damaged(), qPrintable(s.error()));
        QVERIFY(ledger::entries(s).empty());
        QVERIFY2(damaged(), qPrintable(s.error()));
    }
    QVERIFY(!s.exportJson());
    QVERIFY2(damaged(), qPrintable(s.error()));

    QProcess p;
    cli(p, command + QStringList{u"--root"_s, dir.path()});
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(p.readAllStandardOutput().isEmpty());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(u8("own.sqlite が壊れています")), qPrintable(err));
}

// Each call fails whole when any of its statements fails, once or from then on: a change leaves
// the store as it was, a read gives nothing and says why; with the fault gone, the same call works.
void TstStoreFaults::failingStepAnywhere()
{
    QTemporaryDir dir;
    const QString root = rootOf(dir);
    const QString path = root + u8(own::StoreName);
    {
        own::Store s;
        s.setRoot(root);
        QVERIFY(s.setMark(Day, 1, 1, Mark::Honmei));
        QVERIFY(s.addBets({{0, Day, 1, Ticket::Win, u"1"_s, 100}}));
        QVERIFY(s.writeNote({u"サクラテスト"_s, 1993}, u"1993"_s, u"一"_s, QDate(2026, 12, 1)));
    }
    const QByteArray saved = readAll(path); // closed: the journal is in the file
    QVERIFY(!QFile::exists(path + u"-wal"_s));
    const auto restore = [&] {
        QFile::remove(path + u"-wal"_s);
        QFile::remove(path + u"-shm"_s);
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(saved) == saved.size();
    };
    const auto contents = [&] {
        own::Store s;
        s.setRoot(root);
        return s.exportJson().value_or("(unreadable)");
    };
    QVERIFY(restore());
    const QByteArray before = contents();

    struct Call {
        const char* name;
        bool change;
        std::function<bool(own::Store&)> run; // true: it succeeded and gave what it should
    };
    const own::Horse horse{u"サクラテスト"_s, 1993};
    const std::vector<Call> calls = {
        {"marks", false, [](own::Store& s) { return s.marks(Day, 1).size() == 1; }},
        {"allMarks", false, [](own::Store& s) { return s.allMarks().size() == 1; }},
        {"notes", false, [&](own::Store& s) { return s.notes(horse).size() == 1; }},
        {"allNotes", false, [](own::Store& s) { return s.allNotes().size() == 1; }},
        {"bets", false, [](own::Store& s) { return s.bets().size() == 1; }},
        {"bets of a race", false, [](own::Store& s) { return s.bets(Day, 1).size() == 1; }},
        {"exportJson", false, [&](own::Store& s) { return s.exportJson() == before; }},
        {"ledger", false, [](own::Store& s) { return ledger::entries(s).size() == 1; }},
        {"setMark", true, [](own::Store& s) { return s.setMark(Day, 1, 2, Mark::Taikou); }},
        {"writeNote", true, [&](own::Store& s) { return s.writeNote(horse, u"1993"_s, u"二"_s, QDate(2026, 12, 2)); }},
        {"addBets", true, [](own::Store& s) { return s.addBets({{0, Day, 2, Ticket::Quinella, u"1-2"_s, 200}}); }},
        {"removeBets", true, [](own::Store& s) { return s.removeBets({1}); }},
        {"importJson", true, [](own::Store& s) {
             return s.importJson(u8(R"({"version": 1, "marks": [{"day": "96東京31.dat", "race": 3, "uma": 4, "mark": "☆"}]})")
                                     .toUtf8())
                 .ok;
         }},
    };
    int failed = 0;
    for (const Call& c : calls) {
        for (bool persistent : {false, true}) {
            // Step k fails (and with `persistent` every one after it), until a run ends before step k.
            for (int k = 0;; ++k) {
                QVERIFY(restore());
                bool ok = false;
                QString error;
                int n = 0;
                {
                    own::Store s;
                    s.setRoot(root);
                    const sql::FaultHook previous = sql::setFaultHook([&](const char*) {
                        const int at = n++;
                        return at == k || (persistent && at > k) ? SQLITE_IOERR : 0;
                    });
                    ok = c.run(s);
                    error = s.error();
                    sql::setFaultHook(previous);
                }
                const QString where = u"%1, %2 step %3"_s.arg(QString::fromUtf8(c.name), persistent ? u"from"_s : u"at"_s).arg(k);
                if (n <= k) { // nothing failed
                    QVERIFY2(ok && error.isEmpty(), qPrintable(where + u": "_s + error));
                    QVERIFY2((contents() != before) == c.change, qPrintable(where));
                    break;
                }
                ++failed;
                QVERIFY2(!ok, qPrintable(where));
                QVERIFY2(!error.isEmpty(), qPrintable(where));
                QVERIFY2(contents() == before, qPrintable(where));
            }
        }
    }
    QVERIFY(failed > 40);
    qInfo("%d runs with a failing step, over %d calls", failed, int(calls.size()));
}

// A file of another program at the store's name is refused before anything is written to it.
void TstStoreFaults::foreignFileRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sql");
    QTest::newRow("own: tables of its own") << u8(own::StoreName) << u"CREATE TABLE songs(title TEXT);"_s;
    QTest::newRow("own: another application id") << u8(own::StoreName) << u"PRAGMA application_id=1234;"_s;
    QTest::newRow("runs: tables of its own") << QString::fromLatin1(csvin::RunStoreName) << u"CREATE TABLE marks(x);"_s;
    QTest::newRow("runs: the own store") << QString::fromLatin1(csvin::RunStoreName)
                                         << u"PRAGMA application_id=%1;"_s.arg(own::StoreId);
}

void TstStoreFaults::foreignFileRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, sql);
    QTemporaryDir dir;
    const QString path = rootOf(dir) + name;
    query(path, sql.toUtf8().constData());
    const QByteArray before = readAll(path);
    QVERIFY(!before.isEmpty());
    QString error;
    if (name == u8(own::StoreName)) {
        own::Store s;
        s.setRoot(rootOf(dir));
        QVERIFY(!s.setMark(Day, 1, 1, Mark::Honmei));
        error = s.error();
        QVERIFY(s.allMarks().empty());
    } else {
        csvin::RunStore r;
        QVERIFY(!r.open(rootOf(dir)));
        error = r.error();
    }
    QVERIFY2(error.contains(u8("このプログラムのファイルではありません")), qPrintable(error));
    QCOMPARE(readAll(path), before);
    QVERIFY(!QFile::exists(path + u"-wal"_s));
}

// A store an earlier version made (the tables, no mark) is taken, and gets the mark.
void TstStoreFaults::earlierStoreTakesTheMark()
{
    QTemporaryDir dir;
    {
        own::Store s;
        s.setRoot(rootOf(dir));
        QVERIFY(s.setMark(Day, 1, 1, Mark::Honmei));
    }
    const QString path = rootOf(dir) + u8(own::StoreName);
    query(path, "PRAGMA application_id=0");
    QCOMPARE(query(path, "PRAGMA application_id"), QStringList{u"0"_s});
    own::Store s;
    s.setRoot(rootOf(dir));
    QCOMPARE(s.marks(Day, 1).size(), std::size_t(1));
    QVERIFY(s.setMark(Day, 1, 2, Mark::Taikou));
    QCOMPARE(query(path, "PRAGMA application_id"), QStringList{QString::number(own::StoreId)});
}

// A link at the store's name is not followed, and the message says so.
void TstStoreFaults::linkRefusedSayingWhy()
{
    QTemporaryDir dir, elsewhere;
    {
        own::Store s;
        s.setRoot(rootOf(elsewhere));
        QVERIFY(s.setMark(Day, 1, 1, Mark::Honmei));
    }
    QVERIFY(QFile::link(rootOf(elsewhere) + u8(own::StoreName), rootOf(dir) + u8(own::StoreName)));
    own::Store s;
    s.setRoot(rootOf(dir));
    QVERIFY(s.allMarks().empty());
    QVERIFY2(s.error().contains(u8("シンボリックリンク")), qPrintable(s.error()));
    QVERIFY(!s.setMark(Day, 1, 2, Mark::Taikou));
    QVERIFY2(s.error().contains(u8("シンボリックリンク")), qPrintable(s.error()));
}

// A store that cannot be opened for a full disk, with its last changes in the journal, says to make
// room, not only "disk I/O error".
void TstStoreFaults::fullDiskSaysWhatToDo()
{
    QTemporaryDir dir;
    own::Store holder; // keeps the journal there, as a program the disk filled under would
    holder.setRoot(rootOf(dir));
    QVERIFY(holder.setMark(Day, 1, 1, Mark::Honmei));
    QVERIFY(QFile::exists(rootOf(dir) + u8(own::StoreName) + u"-wal"_s));
    for (const int code : {SQLITE_FULL, SQLITE_IOERR}) {
        own::Store s;
        s.setRoot(rootOf(dir));
        const sql::FaultHook previous = sql::setFaultHook([&](const char* text) {
            return QByteArray(text).startsWith("PRAGMA synchronous") ? code : 0;
        });
        const bool changed = s.setMark(Day, 1, 2, Mark::Taikou);
        sql::setFaultHook(previous);
        QVERIFY(!changed);
        QVERIFY2(s.error().contains(u8("ディスクの空き")), qPrintable(s.error()));
    }
}

// The stores are the user's alone: made 0600 whatever the umask, and one made readable by others
// is tightened, which is said once.
void TstStoreFaults::modes()
{
    QTemporaryDir dir;
    const mode_t mask = ::umask(022);
    {
        own::Store s;
        s.setRoot(rootOf(dir));
        QVERIFY(s.setMark(Day, 1, 1, Mark::Honmei));
        csvin::RunStore r;
        QVERIFY(r.open(rootOf(dir)));
        for (const QString& name : {u8(own::StoreName), QString::fromLatin1(csvin::RunStoreName)})
            for (const char* suffix : {"", "-wal", "-shm"})
                QCOMPARE(modeOf(rootOf(dir) + name + QLatin1String(suffix)), 0600);
    }
    const QString path = rootOf(dir) + u8(own::StoreName);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u8("own.sqlite は他のユーザーも読める")));
    {
        own::Store s;
        s.setRoot(rootOf(dir));
        QCOMPARE(s.marks(Day, 1).size(), std::size_t(1));
    }
    QCOMPARE(modeOf(path), 0600);
    {
        own::Store s; // nothing more to say
        s.setRoot(rootOf(dir));
        QCOMPARE(s.marks(Day, 1).size(), std::size_t(1));
    }
    ::umask(mask);
}

// A backup can be made from a read-only medium: reading opens the store read-only.
void TstStoreFaults::readOnlyMedium()
{
    test::Tmpfs disk("4m");
    if (!disk.mounted())
        QSKIP("mounting a tmpfs is not allowed here");
    const QString root = disk.path() + u'/';
    QVERIFY(QDir(root).mkdir(u"lzh"_s));
    {
        own::Store s;
        s.setRoot(root);
        QVERIFY(s.setMark(Day, 1, 1, Mark::Honmei));
        QVERIFY(s.addBets({{0, Day, 1, Ticket::Win, u"1"_s, 100}}));
    }
    QCOMPARE(::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    QProcess p;
    cli(p, {u"own"_s, u"export"_s, u"-"_s, u"--root"_s, disk.path()});
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(p.exitCode() == 0, err.constData());
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QCOMPARE(o[u"marks"_s].toArray().size(), 1);
    QCOMPARE(o[u"bets"_s].toArray().size(), 1);
    own::Store s;
    s.setRoot(root);
    QCOMPARE(s.bets().size(), std::size_t(1));
    QVERIFY(!s.setMark(Day, 1, 2, Mark::Taikou));
    QVERIFY(!s.error().isEmpty());
    QCOMPARE(::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", MS_REMOUNT, nullptr), 0);
}

// own export over an earlier backup on a full disk fails saying why and keeps the backup whole.
void TstStoreFaults::exportOnAFullDisk()
{
    test::Tmpfs disk("1m");
    if (!disk.mounted())
        QSKIP("mounting a tmpfs is not allowed here");
    QTemporaryDir dir;
    {
        own::Store s;
        s.setRoot(rootOf(dir));
        fill(s);
    }
    const QString backup = disk.path() + u"/own.json"_s;
    QProcess p;
    cli(p, {u"own"_s, u"export"_s, backup, u"--root"_s, dir.path()});
    QCOMPARE(p.exitCode(), 0);
    const QByteArray earlier = readAll(backup);
    QVERIFY(earlier.size() > 1000);
    {
        own::Store s; // more to back up than fits
        s.setRoot(rootOf(dir));
        QVERIFY(s.writeNote({u"サクラテスト"_s, 1993}, u"1993"_s, QString(400000, u'長'), QDate(2026, 12, 2)));
    }
    disk.fill();
    cli(p, {u"own"_s, u"export"_s, backup, u"--root"_s, dir.path()});
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(err));
    QCOMPARE(readAll(backup), earlier);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"filler"_s, u"own.json"_s}));
}

// A file name that is not UTF-8 is opened by its bytes, as given on the command line.
void TstStoreFaults::importByTheNamesBytes()
{
    QTemporaryDir dir, files;
    const QByteArray name = QFile::encodeName(files.path()) + "/\x8e\xa9\x95\xaa.json"; // "自分" in CP932
    const QByteArray json = u8(R"({"version": 1, "marks": [{"day": "96東京31.dat", "race": 1, "uma": 2, "mark": "◎"}]})").toUtf8();
    std::FILE* f = std::fopen(name.constData(), "wb");
    QVERIFY(f && std::fwrite(json.constData(), 1, std::size_t(json.size()), f) == std::size_t(json.size()));
    std::fclose(f);
    // Through the shell, so that the name reaches the program as its bytes.
    const QByteArray command = "'" TS_BIN_DIR "/turfscan-cli' own import '" + name + "' --root '" + QFile::encodeName(rootOf(dir)) + "'";
    const int status = std::system(command.constData());
    std::remove(name.constData()); // a name Qt's folder removal cannot give
    QCOMPARE(status, 0);
    own::Store s;
    s.setRoot(rootOf(dir));
    QCOMPARE(s.marks(Day, 1).size(), std::size_t(1));
}

QTEST_GUILESS_MAIN(TstStoreFaults)
#include "tst_storefaults.moc"

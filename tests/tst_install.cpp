// The installed program: a new data root laid out at first start and by turfscan-cli init (never over
// a file that is there), archives opened from outside, and an installed tree that finds its archive
// module and shared data relative to its executables.
#include "datastore/newroot.h"
#include "datastore/settingsfile.h"
#include "import/incoming.h"
#include "import/ui/unpackwindow.h"
#include "platform/datatree.h"
#include "platform/installdirs.h"
#include "platform/text.h"
#include "platform/ui/messages.h"
#include "shell/ui/launch.h"
#include "shell/ui/windowflow.h"
#include "support/tmpfs.h"
#include "support/fixtureroot.h"
#include "model/lhaarchive.h"
#include "support/ui/windows.h"
#include "model/writers.h"

#include <QApplication>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ts;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The shared-data folder of the build, where the programs of the build find it.
QString sharedData() { return install::dataDir(); }

const QStringList LaidOut = {u8("lzh/"),       u8("開催場/"),   u8("成績/"),     u8("基準Ｔ.yes"), u8("kishu.dat"),
                             u8("chou.dat"), u8("ﾀｰﾌｽｷｬﾝ.hlp"), u8("Kishu.ini"), u8("Chou.ini")};

struct Run {
    int code = -1;
    QString out, err;
};

Run runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
               const QString& cwd = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

using Answering = fixture::MessageLog;

// The files of the demo's folders under `base`, relative to it.
QStringList demoFiles(const QString& base)
{
    QStringList files;
    for (const char* folder : {"lzh", "開催場", "成績"}) {
        QDirIterator it(base + u'/' + u8(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(base).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { qunsetenv("TURFSCAN_ROOT"); }

    // --- laying out a data root ---

    void newRootFromShippedFiles()
    {
        QTemporaryDir outer;
        const QString dir = outer.path() + u8("/deep/データ");
        const mode_t mask = ::umask(022);
        const newroot::Report r = newroot::create(dir, sharedData());
        ::umask(mask);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(r.createdFolder);
        QCOMPARE(r.created, LaidOut);
        QVERIFY(r.kept.isEmpty());
        QVERIFY(root::problem(dir).isEmpty());
        for (const char* name : {"基準Ｔ.yes", "kishu.dat", "chou.dat", "ﾀｰﾌｽｷｬﾝ.hlp"}) {
            QVERIFY(!readAll(r.dir + u8(name)).isEmpty());
            QCOMPARE(readAll(r.dir + u8(name)), readAll(sharedData() + u'/' + u8(name)));
        }
        // The settings files name the two files relative to the root, padded as the settings window writes.
        QCOMPARE(readAll(r.dir + u8("Kishu.ini")), QByteArray("kishu.dat") + QByteArray(56, ' ') + "\r\n");
        QCOMPARE(readAll(r.dir + u8("Chou.ini")), QByteArray("chou.dat") + QByteArray(50, ' ') + "\r\n");
        QVERIFY(root::set(dir));
        QCOMPARE(settings::readPath(r.dir + u8("Kishu.ini")), r.dir + u8("kishu.dat"));
        // Files get the modes of any new file, not those of the private temporary they were written as.
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(r.dir + u8("Kishu.ini")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0644));
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), LaidOut.size());
    }

    void existingFilesAreKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Kishu.ini") << u8("Kishu.ini");
        QTest::newRow("Chou.ini") << u8("Chou.ini");
        QTest::newRow("standard times") << u8("基準Ｔ.yes");
        QTest::newRow("jockey file") << u8("kishu.dat");
        QTest::newRow("trainer file") << u8("chou.dat");
        QTest::newRow("help file") << u8("ﾀｰﾌｽｷｬﾝ.hlp");
    }

    void existingFilesAreKept()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.path() + u'/' + name;
        QVERIFY(model::writeBytes(path, "the user's own"));
        QVERIFY(QDir().mkpath(dir.path() + u8("/lzh")));
        QVERIFY(model::writeBytes(dir.path() + u8("/lzh/96053301.lzh"), "waiting"));
        const newroot::Report r = newroot::create(dir.path(), sharedData());
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(!r.createdFolder);
        QCOMPARE(r.kept, (QStringList{u8("lzh/"), name}));
        QCOMPARE(r.created.size(), LaidOut.size() - 2);
        QCOMPARE(readAll(path), QByteArray("the user's own"));
        QCOMPARE(readAll(dir.path() + u8("/lzh/96053301.lzh")), QByteArray("waiting"));
        // A second run makes nothing and changes nothing.
        const newroot::Report again = newroot::create(dir.path(), sharedData());
        QVERIFY(again.created.isEmpty());
        QCOMPARE(again.kept, LaidOut);
        QCOMPARE(readAll(path), QByteArray("the user's own"));
    }

    void danglingLinkIsKept()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::link(dir.path() + u8("/nowhere"), dir.path() + u8("/Kishu.ini")));
        const newroot::Report r = newroot::create(dir.path(), sharedData());
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(r.kept.contains(u8("Kishu.ini")));
        QVERIFY(!QFile::exists(dir.path() + u8("/nowhere")));
    }

    void failures()
    {
        QTemporaryDir dir;
        // A root that is a file.
        QVERIFY(model::writeBytes(dir.path() + u8("/file"), "x"));
        newroot::Report r = newroot::create(dir.path() + u8("/file"), sharedData());
        QVERIFY(!r.ok());
        QCOMPARE(readAll(dir.path() + u8("/file")), QByteArray("x"));
        // Shipped files missing: the run stops at the first and names it; no half-written file stays.
        QTemporaryDir empty;
        r = newroot::create(dir.path() + u8("/root"), empty.path());
        QVERIFY(!r.ok());
        QVERIFY2(r.error.contains(u8("基準Ｔ.yes")), qPrintable(r.error));
        QStringList left = QDir(dir.path() + u8("/root")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        QStringList folders{u8("lzh"), u8("成績"), u8("開催場")};
        folders.sort();
        QCOMPARE(left, folders);
    }

    // --- first start of the windowed program ---

    void firstStartAsks()
    {
        QTemporaryDir outer;
        const QString dir = outer.path() + u8("/turfscan");
        {
            // Cancel makes nothing and says how to make the root later.
            Answering cancel(0);
            QVERIFY(!shell::offerDataRoot(dir));
            QCOMPARE(cancel.seen.size(), std::size_t(2));
            QCOMPARE(cancel.seen[0].title, u8("ターフスキャン"));
            QCOMPARE(cancel.seen[0].buttons, ui::Buttons::ChoicesCancel);
            QCOMPARE(cancel.seen[0].choices, (QStringList{u8("作成"), u8("デモデータで始める")}));
            QVERIFY(cancel.seen[0].text.contains(dir));
            QVERIFY2(cancel.seen[1].text.contains(u8("作成しませんでした"))
                         && cancel.seen[1].text.contains(u8("turfscan-cli init --root ") + dir),
                     qPrintable(cancel.seen[1].text));
            QVERIFY(!QFileInfo::exists(dir));
        }
        {
            Answering ok(1);
            QVERIFY(shell::offerDataRoot(dir));
            QCOMPARE(ok.seen.size(), std::size_t(1));
            QVERIFY(root::problem(dir).isEmpty());
            QVERIFY(QFile::exists(dir + u8("/Chou.ini")));
            QVERIFY(QDir(dir + u8("/開催場")).isEmpty());
        }
        {
            Answering none(false);
            QVERIFY(shell::offerDataRoot(dir)); // a usable root is not asked about
            QVERIFY(none.seen.empty());
        }
    }

    // The first-run choice "デモデータで始める": the root laid out with the shipped demo in it.
    void firstStartWithDemo()
    {
        QTemporaryDir outer;
        const QString dir = outer.path() + u8("/turfscan");
        Answering demo(2);
        QVERIFY(shell::offerDataRoot(dir));
        QCOMPARE(demo.seen.size(), std::size_t(1));
        QVERIFY(root::problem(dir).isEmpty());
        QCOMPARE(demoFiles(dir), demoFiles(install::demoDir()));
    }

    // --- an archive opened from outside ---

    void bringIn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("inLzh"); // what lzh/<name> holds before; empty: nothing
        QTest::addColumn<int>("arrival");
        QTest::addColumn<QByteArray>("after"); // what lzh/<name> holds after; empty: nothing
        QTest::newRow("race data copied") << u8("96053301.lzh") << QByteArray() << int(import::Arrival::Copied) << QByteArray("new");
        QTest::newRow("results copied") << u8("S96053301.LZH") << QByteArray() << int(import::Arrival::Copied) << QByteArray("new");
        QTest::newRow("same file there") << u8("96053301.lzh") << QByteArray("new") << int(import::Arrival::AlreadyThere) << QByteArray("new");
        QTest::newRow("other file there") << u8("s96053301.lzh") << QByteArray("old") << int(import::Arrival::NameTaken) << QByteArray("old");
        QTest::newRow("neither kind") << u8("readme.lzh") << QByteArray() << int(import::Arrival::NotAnArchive) << QByteArray();
    }

    void bringIn()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, inLzh);
        QFETCH(int, arrival);
        QFETCH(QByteArray, after);
        fixture::FixtureRoot root;
        QVERIFY(root.isValid());
        QTemporaryDir downloads;
        const QString source = downloads.path() + u'/' + name;
        QVERIFY(model::writeBytes(source, "new"));
        if (!inLzh.isEmpty())
            QVERIFY(model::writeBytes(root::lzh() + name, inLzh));
        const import::Incoming in = import::bringIn(source);
        QCOMPARE(int(in.arrival), arrival);
        QCOMPARE(in.name, name);
        QCOMPARE(readAll(root::lzh() + name), after);
        QCOMPARE(in.text.isEmpty(), arrival == int(import::Arrival::Copied) || arrival == int(import::Arrival::AlreadyThere));
        QCOMPARE(readAll(source), QByteArray("new"));
        QCOMPARE(QDir(root::lzh()).entryList(QDir::Files | QDir::Hidden).size(), after.isEmpty() ? 0 : 1); // no temporary left
    }

    void bringInFromLzhAndMissing()
    {
        fixture::FixtureRoot root;
        QVERIFY(model::writeBytes(root::lzh() + u8("96053301.lzh"), "there"));
        QCOMPARE(import::bringIn(root::lzh() + u8("96053301.lzh")).arrival, import::Arrival::AlreadyThere);
        const import::Incoming missing = import::bringIn(root.filePath(u8("96999999.lzh")));
        QCOMPARE(missing.arrival, import::Arrival::Failed);
        QVERIFY(!missing.text.isEmpty());
        QVERIFY(!QFile::exists(root::lzh() + u8("96999999.lzh")));
    }

    void openArchiveSelectsIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("taken");
        QTest::newRow("race data") << u8("96053301.lzh") << u8("Form6") << false;
        QTest::newRow("results") << u8("s96053301.lzh") << u8("Form9") << false;
        QTest::newRow("name taken") << u8("96053301.lzh") << u8("Form6") << true;
    }

    void openArchiveSelectsIt()
    {
        QFETCH(QString, name);
        QFETCH(QString, window);
        QFETCH(bool, taken);
        fixture::FixtureRoot root;
        // Other archives of both kinds, so that the selection is not just the only entry.
        for (const char* other : {"96010101.lzh", "99999999.lzh", "s96010101.lzh", "s99999999.lzh"})
            QVERIFY(model::writeBytes(root::lzh() + u8(other), "other"));
        if (taken)
            QVERIFY(model::writeBytes(root::lzh() + name, "old"));
        QTemporaryDir downloads;
        QVERIFY(model::writeBytes(downloads.path() + u'/' + name, "new"));
        Answering ok(true);
        shell::WindowFlow flow;
        flow.openArchive(downloads.path() + u'/' + name);
        QCOMPARE(ok.seen.size(), std::size_t(taken ? 1 : 0));
        auto* w = qobject_cast<unpacking::UnpackWindow*>(QApplication::activeModalWidget());
        QVERIFY(w);
        QCOMPARE(w->objectName(), window);
        QVERIFY(w->File1->currentItem());
        QCOMPARE(w->File1->currentItem()->text(), name);
        QCOMPARE(readAll(root::lzh() + name), taken ? QByteArray("old") : QByteArray("new"));
        delete w;
    }

    // An archive the program was started with opens once the splash has given way to the main
    // window, modal over it.
    void archiveAtStartOverTheMainWindow()
    {
        fixture::FixtureRoot root;
        QTemporaryDir downloads;
        const QString path = downloads.path() + u8("/s96053301.lzh");
        QVERIFY(model::writeBytes(path, "new"));
        Answering ok(true);
        shell::WindowFlow flow;
        flow.start(path);
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), 5000);
        auto* w = qobject_cast<unpacking::UnpackWindow*>(QApplication::activeModalWidget());
        QVERIFY(w);
        QCOMPARE(w->objectName(), u8("Form9"));
        QCOMPARE(w->File1->currentItem()->text(), u8("s96053301.lzh"));
        QWidget* main = fixture::topLevel(u8("Form1"));
        QVERIFY(main);
        QCOMPARE(w->parentWidget(), main);
        QVERIFY(ok.seen.empty());
    }

    // --- turfscan-cli ---

    void cliInit()
    {
        QTemporaryDir outer;
        const QString dir = outer.path() + u8("/root");
        const QString cli = QStringLiteral(TS_BIN_DIR "/turfscan-cli");
        Run r = runProgram(cli, {u8("init"), u8("--root"), dir});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith(u8("作成\t") + dir + u'/'), qPrintable(r.out));
        QVERIFY(r.out.contains(u8("作成\tKishu.ini\n")));
        QVERIFY(model::writeBytes(dir + u8("/Chou.ini"), "mine"));
        r = runProgram(cli, {u8("init"), u8("--root"), dir});
        QCOMPARE(r.code, 0);
        QVERIFY(!r.out.contains(u8("作成")));
        QVERIFY(r.out.contains(u8("既存\tChou.ini\n")));
        QCOMPARE(readAll(dir + u8("/Chou.ini")), QByteArray("mine"));
        // $TURFSCAN_ROOT is the default, as for every command.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u8("TURFSCAN_ROOT"), outer.path() + u8("/env"));
        QCOMPARE(runProgram(cli, {u8("init")}, env).code, 0);
        QVERIFY(root::problem(outer.path() + u8("/env")).isEmpty());

        QCOMPARE(runProgram(cli, {u8("init"), u8("--root")}).code, 2);
        QCOMPARE(runProgram(cli, {u8("init"), u8("extra")}).code, 2);
        QVERIFY(model::writeBytes(outer.path() + u8("/plain"), "x"));
        QCOMPARE(runProgram(cli, {u8("init"), u8("--root"), outer.path() + u8("/plain")}).code, 1);
    }

    // init --demo copies the shipped demo into a new or empty root, completes one an earlier run
    // left half done, and refuses a root that holds the user's own days or archives.
    void cliInitDemo()
    {
        QTemporaryDir outer;
        const QString dir = outer.path() + u8("/root");
        const QString cli = QStringLiteral(TS_BIN_DIR "/turfscan-cli");
        const QStringList demo = demoFiles(install::demoDir());
        QVERIFY(demo.size() > 10);
        QVERIFY(demo.contains(u8("lzh/96101903.lzh")));
        Run r = runProgram(cli, {u8("init"), u8("--demo"), u8("--root"), dir});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(demoFiles(dir), demo);
        for (const QString& name : demo)
            QVERIFY2(readAll(dir + u'/' + name) == readAll(install::demoDir() + u'/' + name), qPrintable(name));
        const Run days = runProgram(cli, {u8("days"), u8("--root"), dir});
        QCOMPARE(days.code, 0);
        QVERIFY2(days.out.count(u'\n') > 10, qPrintable(days.out));
        const Run bt = runProgram(cli, {u8("backtest"), u8("--root"), dir});
        QVERIFY2(bt.code == 0, qPrintable(bt.err));

        // A copy cut short: what is there is the demo's, so the rest is added.
        QVERIFY(QFile::remove(dir + u'/' + demo.last()));
        r = runProgram(cli, {u8("init"), u8("--demo"), u8("--root"), dir});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(u8("作成\t") + demo.last() + u'\n'));
        QCOMPARE(demoFiles(dir), demo);

        // The user's own archive: nothing of the demo goes in.
        const QString mine = outer.path() + u8("/mine");
        QVERIFY(QDir().mkpath(mine + u8("/lzh")));
        QVERIFY(model::writeBytes(mine + u8("/lzh/96053301.lzh"), "mine"));
        r = runProgram(cli, {u8("init"), u8("--demo"), u8("--root"), mine});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(u8("96053301.lzh")), qPrintable(r.err));
        QCOMPARE(demoFiles(mine), QStringList{u8("lzh/96053301.lzh")});
    }

    // init on a full disk fails saying why and leaves no empty file that a later init would keep:
    // with room again, the same init lays out the whole root.
    void cliInitOnAFullDisk()
    {
        test::Tmpfs disk("512k");
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is not allowed here");
        const QString cli = QStringLiteral(TS_BIN_DIR "/turfscan-cli");
        const QString dir = disk.path() + u8("/root");
        disk.fill();
        Run r = runProgram(cli, {u8("init"), u8("--root"), dir});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(r.err));
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(QFileInfo(path).fileName() == u8(".turfscan.lock") || QFileInfo(path).size() > 0, qPrintable(path));
            QVERIFY2(!QFileInfo(path).fileName().endsWith(u8(".tmp")), qPrintable(path));
        }
        disk.unfill();
        r = runProgram(cli, {u8("init"), u8("--root"), dir});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        for (const char* name : {"基準Ｔ.yes", "kishu.dat", "chou.dat"})
            QCOMPARE(readAll(dir + u'/' + u8(name)), readAll(install::dataDir() + u'/' + u8(name)));
    }

    // Killed at every file-system step of init --demo, the next run completes the demo: the copy's
    // own temporary files are never taken for the user's, and none is left behind.
    void cliInitDemoKilledAnywhere()
    {
        test::Tmpfs disk("64m");
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is not allowed here");
        const QString killable = QStringLiteral(TS_BIN_DIR "/turfscan-cli-killable");
        const QString cli = QStringLiteral(TS_BIN_DIR "/turfscan-cli");
        const QStringList demo = demoFiles(install::demoDir());
        const auto run = [&](const QString& dir, int step) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u8("TS_KILL_AT_STEP"), QString::number(step));
            return runProgram(killable, {u8("init"), u8("--demo"), u8("--root"), dir}, env);
        };
        const Run counted = run(disk.path() + u8("/count"), 0);
        QVERIFY2(counted.code == 0, qPrintable(counted.err));
        const int steps = counted.err.section(u8("steps "), 1).trimmed().toInt();
        QVERIFY2(steps > demo.size(), qPrintable(counted.err));
        const auto everything = [](const QString& dir) {
            QStringList files;
            QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << QDir(dir).relativeFilePath(it.next());
            files.sort();
            return files;
        };
        const QStringList whole = everything(disk.path() + u8("/count"));
        for (int step = 1; step <= steps; ++step) {
            const QString dir = disk.path() + u8("/k") + QString::number(step);
            QCOMPARE(run(dir, step).code, -1);
            const Run again = runProgram(cli, {u8("init"), u8("--demo"), u8("--root"), dir});
            QVERIFY2(again.code == 0, qPrintable(u8("step ") + QString::number(step) + u8(": ") + again.err));
            QCOMPARE(everything(dir), whole);
            for (const QString& name : demo)
                QVERIFY2(readAll(dir + u'/' + name) == readAll(install::demoDir() + u'/' + name), qPrintable(name));
            QDir(dir).removeRecursively();
        }
        qInfo("%d kills, each run again to the whole demo", steps);
    }

    void versions()
    {
        const Run cli = runProgram(QStringLiteral(TS_BIN_DIR "/turfscan-cli"), {u8("--version")});
        QCOMPARE(cli.code, 0);
        QCOMPARE(cli.out, u8("turfscan-cli ") + install::version() + u'\n');
        const Run gui = runProgram(QStringLiteral(TS_BIN_DIR "/turfscan"), {u8("--version")});
        QCOMPARE(gui.code, 0);
        QCOMPARE(gui.out, u8("turfscan ") + install::version() + u'\n');
    }

    // --- the installed tree ---

    // Installed into a fresh prefix and run from elsewhere with a clean environment, the programs find
    // their shared data and the archive module relative to themselves.
    void installedTreeFindsItsFiles()
    {
        QTemporaryDir prefix;
        QVERIFY(installInto(prefix.path()));
        const QString cli = prefix.path() + u8("/bin/turfscan-cli");
        QVERIFY(QFileInfo(prefix.path() + u8("/bin/turfscan")).isExecutable());
        QVERIFY(!QFile::exists(prefix.path() + u8("/bin/liblha.so")));

        QProcessEnvironment env;
        env.insert(u8("PATH"), u8("/usr/bin:/bin"));
        env.insert(u8("HOME"), prefix.path());
        QTemporaryDir elsewhere;
        const QString dir = elsewhere.path() + u8("/root");
        QCOMPARE(runProgram(cli, {u8("init"), u8("--root"), dir}, env, elsewhere.path()).code, 0);
        QCOMPARE(readAll(dir + u8("/基準Ｔ.yes")), readAll(sharedData() + u8("/基準Ｔ.yes")));

        const model::RaceDay& day = fixture::sampleDay();
        QVERIFY(model::makeLhaArchive(dir + u8("/lzh/96053301.lzh"), model::raceDataMembers(day),
                                        QDateTime(QDate(1996, 10, 5), QTime(9, 0))));
        const Run imp = runProgram(cli, {u8("import"), u8("--root"), dir}, env, elsewhere.path());
        QVERIFY2(imp.code == 0, qPrintable(imp.out + imp.err));
        QVERIFY(QFile::exists(model::cardPath(dir + u'/', day)));

        // The demo ships with the tree.
        const QString demoRoot = elsewhere.path() + u8("/demo");
        QCOMPARE(runProgram(cli, {u8("init"), u8("--demo"), u8("--root"), demoRoot}, env, elsewhere.path()).code, 0);
        QCOMPARE(demoFiles(demoRoot), demoFiles(install::demoDir()));
    }

    // The menu entry and the software-centre entry pass their validators, and name an icon and a
    // program that the tree holds.
    void installedDesktopFilesValidate()
    {
        QTemporaryDir prefix;
        QVERIFY(installInto(prefix.path()));
        const QString share = prefix.path() + u8("/share/");
        const QString desktop = share + u8("applications/org.turfscan.TurfScan.desktop");
        const QString metainfo = share + u8("metainfo/org.turfscan.TurfScan.metainfo.xml");
        const Run d = runProgram(u8("desktop-file-validate"), {desktop});
        QVERIFY2(d.code == 0 && d.out.isEmpty() && d.err.isEmpty(), qPrintable(u8("desktop-file-validate: ") + d.out + d.err));
        const Run a = runProgram(u8("appstreamcli"), {u8("validate"), u8("--no-net"), metainfo});
        QVERIFY2(a.code == 0, qPrintable(u8("appstreamcli: ") + a.out + a.err));

        const QString entry = QString::fromUtf8(readAll(desktop));
        QVERIFY(entry.contains(u8("\nName=ターフスキャン\n")));
        QVERIFY(entry.contains(u8("\nExec=turfscan %f\n")));
        QVERIFY(entry.contains(u8("\nMimeType=application/x-lha;application/x-lzh-compressed;\n")));
        QVERIFY(QFileInfo(prefix.path() + u8("/bin/turfscan")).isExecutable());
        for (const char* icon : {"16x16/apps/org.turfscan.TurfScan.png", "48x48/apps/org.turfscan.TurfScan.png",
                                 "256x256/apps/org.turfscan.TurfScan.png", "scalable/apps/org.turfscan.TurfScan.svg"})
            QVERIFY2(QFileInfo(share + u8("icons/hicolor/") + u8(icon)).size() > 0, icon);
        for (const char* program : {"turfscan", "turfscan-cli"})
            QVERIFY(QFileInfo(share + u8("bash-completion/completions/") + u8(program)).isFile());
        QVERIFY(entry.contains(u8("\nStartupNotify=true\n")));
        for (const char* page : {"turfscan.1.gz", "turfscan-cli.1.gz"})
            QVERIFY2(QFileInfo(share + u8("man/man1/") + u8(page)).size() > 0, page);
    }

    // An optimised build's programs and archive module are hardened as Debian's are: position-
    // independent, read-only relocations bound at start, the stack protector and fortified calls.
    void hardenedBuild_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("turfscan") << QStringLiteral(TS_BIN_DIR "/turfscan");
        QTest::newRow("turfscan-cli") << QStringLiteral(TS_BIN_DIR "/turfscan-cli");
        QTest::newRow("archive module") << QStringLiteral(TS_BIN_DIR "/liblha.so");
    }
    void hardenedBuild()
    {
#ifndef TS_HARDENED_BUILD
        QSKIP("not an optimised, hardened build");
#endif
        QFETCH(QString, file);
        const Run dynamic = runProgram(u8("readelf"), {u8("-W"), u8("--file-header"), u8("--program-headers"), u8("--dynamic"), file});
        QVERIFY2(dynamic.code == 0, qPrintable(dynamic.err));
        QVERIFY(dynamic.out.contains(u8("DYN (")));
        QVERIFY(dynamic.out.contains(u8("GNU_RELRO")));
        QVERIFY2(dynamic.out.contains(QRegularExpression(u8("FLAGS.*BIND_NOW"))), qPrintable(file));
        const Run symbols = runProgram(u8("readelf"), {u8("-W"), u8("--dyn-syms"), file});
        QString names = symbols.out;
        QVERIFY(names.contains(u8("__stack_chk_fail")));
        names.remove(u8("__stack_chk_fail"));
        QVERIFY2(names.contains(QRegularExpression(u8(R"(\b__\w+_chk\b)"))), qPrintable(file + u8(": no fortified call")));
    }

private:
    static bool installInto(const QString& prefix)
    {
        const Run inst = runProgram(QStringLiteral(TS_CMAKE_COMMAND),
                                    {u8("--install"), QStringLiteral(TS_BUILD_DIR), u8("--prefix"), prefix});
        if (inst.code != 0)
            qWarning("cmake --install failed: %s", qPrintable(inst.out + inst.err));
        return inst.code == 0;
    }
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"

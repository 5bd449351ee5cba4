// The built distribution disks, installed as a user installs them from a terminal: install --target,
// then the installed programs on the data root it leaves.
#include "installertest.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTest>

using namespace ts::installer::test;

namespace {

// The build passes TS_DIST_DIR in as a string literal; disk1 and disk2 are looked up beneath it.
const QString Dist = QStringLiteral(TS_DIST_DIR);

// The exit code starts at -1, so a run that never ended normally cannot pass for the 0, 1 or 2 the
// tests expect.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the program ends, by default for at most 120000 ms, two minutes. The exit code
// stays -1 for a program that overruns.
Run run(const QString& program, const QStringList& args, int timeout = 120000)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(timeout)) {
        // Waiting after the kill lets the process end before its QProcess is destroyed.
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into
    // -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The installer's messages only: the platform may add warnings of its own.
QString messages(const QString& output)
{
    // Lines without the prefix are dropped, and each kept line gets its newline back:
    // "warning\nインストール: A\n" becomes "インストール: A\n". A message running over several lines would
    // keep only those that carry the prefix.
    QString kept;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(QString::fromUtf8("インストール: ")))
            kept += line + u'\n';
    return kept;
}

// Runs the install program that lies on the given disk. With both streams filtered, the tests can
// compare them whole. The "timed out" text has no prefix and is filtered away too, so a timeout
// shows here only as exit code -1.
Run install(const QString& disk, const QString& target)
{
    Run r = run(disk + QStringLiteral("/install"), {QStringLiteral("--target"), target});
    r.out = messages(r.out);
    r.err = messages(r.err);
    return r;
}

// A copy of disk 1 alone, for runs that must not touch the built disks.
bool copyDisk(const QString& from, const QString& to)
{
    // Makes missing parent folders as well. Only plain files at the top of the disk are copied,
    // not subfolders.
    QDir().mkpath(to);
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files)) {
        // The copied install must stay executable, since stoppedRuns starts it from the copy.
        // QFile::copy refuses a name that already exists, so the destination has to start out
        // without these files.
        if (!QFile::copy(f.filePath(), to + u'/' + f.fileName())
            || !QFile::setPermissions(to + u'/' + f.fileName(), f.permissions()))
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order declared. The tests share
// only the built disks; each installation goes into a temporary folder of its own.
class TestDisks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fullInstall();
    void secondInstallKeepsTheUsersFiles();
    void stoppedRuns_data();
    void stoppedRuns();
    void commandLine();
};

void TestDisks::initTestCase()
{
    // A failure here keeps the other tests from running, so unbuilt disks give one clear message.
    QVERIFY2(QFileInfo(Dist + QStringLiteral("/disk1/install")).isExecutable(), "the distribution disks are not built");
    QVERIFY(QFileInfo(Dist + QStringLiteral("/disk2/DISK2")).isFile());
}

void TestDisks::fullInstall()
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/turfscan");
    // Read before the installation, to show afterwards that the run left the script on the disk
    // unchanged.
    const QByteArray script = readFile(Dist + QStringLiteral("/disk1/INSTALL.INI"));
    const Run r = install(Dist + QStringLiteral("/disk1"), target);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QString::fromUtf8("インストール: インストールを終了しました\n"));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(Dist + QStringLiteral("/disk1/INSTALL.INI")), script);

    const QString root = target + u'/';
    // The names are padded with spaces before the line end: 9 + 56 = 65 characters here, 8 + 50 =
    // 58 in Chou.ini, each followed by CR LF.
    QCOMPARE(readFile(root + QStringLiteral("Kishu.ini")), QByteArray("kishu.dat" + QByteArray(56, ' ') + "\r\n"));
    QCOMPARE(readFile(root + QStringLiteral("Chou.ini")), QByteArray("chou.dat" + QByteArray(50, ' ') + "\r\n"));
    for (const char* name : {"turfscan", "turfscan-cli", "liblha.so", "基準Ｔ.yes", "ﾀｰﾌｽｷｬﾝ.hlp", "kishu.dat", "chou.dat", "lzh",
                             "開催場", "成績", "install.ini"})
        QVERIFY2(QFileInfo::exists(root + QString::fromUtf8(name)), name);
    QVERIFY(QFileInfo(root + QStringLiteral("turfscan")).isExecutable());
    QVERIFY(!QFileInfo::exists(root + QStringLiteral(".turfscan-demo")));

    // The data root serves the programs: the filed days are listed and a race of one reads.
    const Run days = run(root + QStringLiteral("turfscan-cli"), {QStringLiteral("days"), QStringLiteral("--root"), root});
    QCOMPARE(days.exitCode, 0);
    const QStringList lines = days.out.split(u'\n', Qt::SkipEmptyParts);
    // This also makes sure that lines[1] exists. The text before its first space is the file name,
    // which goes back to the race command unchanged.
    QVERIFY2(lines.size() > 20, qPrintable(days.out));
    const QString day = lines[1].section(u' ', 0, 0);
    QVERIFY2(day.endsWith(u".dat"), qPrintable(day));
    const Run race = run(root + QStringLiteral("turfscan-cli"),
                         {QStringLiteral("race"), QStringLiteral("--root"), root, day, QStringLiteral("1"), QStringLiteral("--json")});
    QCOMPARE(race.exitCode, 0);
    // Output that is not valid JSON gives a null document, for which isObject() is false.
    QVERIFY(QJsonDocument::fromJson(race.out.toUtf8()).isObject());

    // The program starts on it and keeps running until it is closed.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program open its windows on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(root + QStringLiteral("turfscan"), {QStringLiteral("--root"), root});
    QVERIFY(program.waitForStarted());
    // Here the wait has to time out: a program that ends within 3000 ms fails the test, with its
    // error output as the message.
    QVERIFY2(!program.waitForFinished(3000), program.readAllStandardError().constData());
    // The program must be gone before the temporary folder it runs from is removed.
    program.kill();
    program.waitForFinished();
}

void TestDisks::secondInstallKeepsTheUsersFiles()
{
    QTemporaryDir dir;
    // This target ends in a slash while the one in fullInstall does not, so both spellings are
    // tried.
    const QString root = dir.path() + QStringLiteral("/turfscan/");
    QCOMPARE(install(Dist + QStringLiteral("/disk1"), root).exitCode, 0);
    QVERIFY(writeFile(root + QStringLiteral("Kishu.ini"), "mine.dat\r\n"));
    // value(0) gives an empty string when the folder holds no file, which the next check catches.
    const QString day = QDir(root + QString::fromUtf8("成績")).entryList(QDir::Files).value(0);
    QVERIFY(!day.isEmpty());
    QVERIFY(writeFile(root + QString::fromUtf8("成績/") + day, "filed by the user"));
    // Unlike the two files changed above, a program file must be replaced by the second
    // installation.
    QVERIFY(writeFile(root + QStringLiteral("turfscan-cli"), "damaged"));

    const Run r = install(Dist + QStringLiteral("/disk1"), root);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(root + QStringLiteral("Kishu.ini")), QByteArray("mine.dat\r\n"));
    QCOMPARE(readFile(root + QString::fromUtf8("成績/") + day), QByteArray("filed by the user"));
    QCOMPARE(readFile(root + QStringLiteral("turfscan-cli")), readFile(Dist + QStringLiteral("/disk1/turfscan-cli")));
}

void TestDisks::stoppedRuns_data()
{
    QTest::addColumn<QString>("target"); // "<D>" the copied disk
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // Only disk 1 is copied, so the run stops at the disk change. The messages about the disk go
    // to standard output, the closing one to standard error.
    QTest::newRow("second disk missing")
        << QStringLiteral("target")
        << QString::fromUtf8("インストール: ディスクが違います\nインストール: 中断しました\n")
        << QString::fromUtf8("インストール: インストールは中断しました\n");
    const QString onTheDisk = QString::fromUtf8("インストール: インストール元のディレクトリィとその中にはインストール出来ません\n"
                                                "インストール: インストールは中断しました\n");
    QTest::newRow("into the disk itself") << QStringLiteral("<D>") << QString() << onTheDisk;
    QTest::newRow("into a folder on the disk") << QStringLiteral("<D>/sub") << QString() << onTheDisk;
}

void TestDisks::stoppedRuns()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    const QString disk = dir.path() + QStringLiteral("/disks/disk1");
    QVERIFY(copyDisk(Dist + QStringLiteral("/disk1"), disk));
    const QByteArray script = readFile(disk + QStringLiteral("/INSTALL.INI"));
    // Hidden entries are listed too, so the comparison at the end notices any new name on the
    // disk.
    const QStringList files = QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // "<D>/sub" becomes a folder inside the copied disk, while "target" lands in the temporary
    // folder outside it.
    const Run r = install(disk, target.startsWith(u"<D>") ? target.replace(QStringLiteral("<D>"), disk) : dir.path() + u'/' + target);
    QTEST(r.out, "out");
    QTEST(r.err, "err");
    // A stopped run ends with 1; a wrong command line ends with 2, as commandLine checks.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(readFile(disk + QStringLiteral("/INSTALL.INI")), script);
    QCOMPARE(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
}

void TestDisks::commandLine()
{
    // These calls use run() rather than install(), because the help and version texts lack the
    // message prefix and would be filtered out.
    const Run help = run(Dist + QStringLiteral("/disk1/install"), {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains(QStringLiteral("--target <DIR>")));
    const Run version = run(Dist + QStringLiteral("/disk1/install"), {QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QStringLiteral("install " TS_PROJECT_VERSION "\n"));
    // The option is misspelt on purpose: the error has to name what was typed.
    const Run wrong = run(Dist + QStringLiteral("/disk1/install"), {QStringLiteral("--tagret"), QStringLiteral("x")});
    QCOMPARE(wrong.exitCode, 2);
    QVERIFY(wrong.err.contains(QStringLiteral("tagret")));
}

// No GUI application is needed here, since the installed program runs in a process of its own.
QTEST_GUILESS_MAIN(TestDisks)
#include "tst_installer_disks.moc"

// The installation script: its settings, the expansion of its Install section, the running of the
// expanded copy line by line, and the tests of the installation directory.
#include "directory.h"
#include "installertest.h"
#include "script.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <limits>

using namespace ts::installer;
using namespace ts::installer::test;

Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint32>)
Q_DECLARE_METATYPE(ts::installer::CommandOutcome)

class TestScript : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settings_data();
    void settings();
    void directoryWords_data();
    void directoryWords();
    void expansion_data();
    void expansion();
    void expansionReplacesALink();
    void diskChangeLines_data();
    void diskChangeLines();
    void libraryResults_data();
    void libraryResults();
    void firstCallOnlyExpands();
    void expansionFailures_data();
    void expansionFailures();
    void longLinesRunInPieces_data();
    void longLinesRunInPieces();
    void scanLong_data();
    void scanLong();
    void freeSpace();
    void installDir_data();
    void installDir();
    void withinDirectory_data();
    void withinDirectory();
};

// ---- Environ --------------------------------------------------------------------------------

void TestScript::settings_data()
{
    QTest::addColumn<QByteArray>("script"); // UTF-8 text, empty: no script at all
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("initDir");
    QTest::addColumn<QByteArray>("freeSize");

    QTest::newRow("all three") << QByteArray("[Environ]\nAppName=ターフスキャン\nInitDir=~/turfscan\nFreeSize=2450\n[Install]\n")
                               << true << QString::fromUtf8("ターフスキャン") << QStringLiteral("~/turfscan") << QByteArray("2450");
    QTest::newRow("names in other case, section after Install, blanks")
        << QByteArray("; comment\n[Install]\ncopy a b\n[ ENVIRON ]\n  appname = 名前 \ninitdir=/opt/ts\nFREESIZE=\t12\n")
        << true << QString::fromUtf8("名前") << QStringLiteral("/opt/ts") << QByteArray("12");
    QTest::newRow("quoted value keeps its blanks")
        << QByteArray("[Environ]\nAppName=\" A B \"\nInitDir=x\nFreeSize=1\n") << true << QStringLiteral(" A B ")
        << QStringLiteral("x") << QByteArray("1");
    QTest::newRow("empty AppName passes") << QByteArray("[Environ]\nAppName=\nInitDir=x\nFreeSize=1\n") << true
                                          << QString() << QStringLiteral("x") << QByteArray("1");
    QTest::newRow("FreeSize not a number is still read")
        << QByteArray("[Environ]\nAppName=a\nInitDir=x\nFreeSize=many\n") << true << QStringLiteral("a")
        << QStringLiteral("x") << QByteArray("many");
    QTest::newRow("AppName is the word Default")
        << QByteArray("[Environ]\nAppName=Default\nInitDir=x\nFreeSize=1\n") << false << QString() << QString() << QByteArray();
    QTest::newRow("FreeSize missing") << QByteArray("[Environ]\nAppName=a\nInitDir=x\n") << false << QString()
                                      << QString() << QByteArray();
    QTest::newRow("key in another section")
        << QByteArray("[Environ]\nAppName=a\nInitDir=x\n[Other]\nFreeSize=1\n") << false << QString() << QString() << QByteArray();
    QTest::newRow("commented key") << QByteArray("[Environ]\nAppName=a\nInitDir=x\n;FreeSize=1\n") << false
                                   << QString() << QString() << QByteArray();
    QTest::newRow("no Environ section") << QByteArray("[Install]\nAppName=a\nInitDir=x\nFreeSize=1\n") << false
                                        << QString() << QString() << QByteArray();
    QTest::newRow("no script") << QByteArray() << false << QString() << QString() << QByteArray();
}

void TestScript::settings()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, read);
    Setup s;
    if (!script.isEmpty())
        QVERIFY(s.writeScript(script.constData()));
    s.context.appName = "unchanged";
    QCOMPARE(readEnvironSettings(s.context), read);
    if (!read) {
        QCOMPARE(s.context.appName, QByteArray("unchanged")); // nothing stored
        QCOMPARE(s.context.installDir, s.target);
        return;
    }
    QFETCH(QString, appName);
    QCOMPARE(fromCp932(s.context.appName), appName);
    QTEST(s.context.installDir, "initDir");
    QTEST(s.context.freeSize, "freeSize");
}

// ---- Expansion -------------------------------------------------------------------------------

void TestScript::directoryWords_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<std::optional<QByteArray>>("expanded");
    const auto bytes = [](const char* utf8) { return std::optional<QByteArray>(toCp932(QString::fromUtf8(utf8))); };

    QTest::newRow("SETUP") << QByteArray("copy a %SETUP%b\n") << bytes("copy a /opt/ts/b\n");
    QTest::newRow("WIN and SYSTEM") << QByteArray("copy %WIN%a %SYSTEM%b\n") << bytes("copy /win/a /sys/b\n");
    QTest::newRow("small letters") << QByteArray("copy a %setup%b\n") << bytes("copy a /opt/ts/b\n");
    QTest::newRow("mixed letters") << QByteArray("copy a %SeTuP%b\n") << bytes("copy a /opt/ts/b\n");
    QTest::newRow("doubled percent signs") << QByteArray("copy a %%SETUP%%b\n") << bytes("copy a /opt/ts/b\n");
    QTest::newRow("leading word is plain text") << QByteArray("%SETUP%b %WIN%c\n") << bytes("SETUPWIN");
    QTest::newRow("leading word, rest dropped") << QByteArray("%SETUP%install.exe\n") << bytes("SETUP");
    QTest::newRow("missing closing percent") << QByteArray("copy a %SETUP\n") << bytes("copy a ");
    QTest::newRow("unknown word disappears") << QByteArray("copy a %TEMP%b\n") << bytes("copy a b\n");
    QTest::newRow("nothing but percent signs") << QByteArray("%%%") << bytes("%%%");
    QTest::newRow("no word") << QByteArray("makedir lzh\n") << bytes("makedir lzh\n");
    QTest::newRow("two-byte characters stay") << toCp932(QString::fromUtf8("copy 基準Ｔ.yes %SETUP%\n"))
                                              << bytes("copy 基準Ｔ.yes /opt/ts/\n");
    QTest::newRow("1023 bytes fit") << QByteArray(QByteArray(1015, 'x') + "%SETUP%") << std::optional(QByteArray(QByteArray(1015, 'x') + "/opt/ts/"));
    QTest::newRow("1024 bytes do not") << QByteArray(QByteArray(1016, 'x') + "%SETUP%") << std::optional<QByteArray>();
}

void TestScript::directoryWords()
{
    QFETCH(QByteArray, line);
    InstallContext context;
    context.windowsDir = QStringLiteral("/win/");
    context.systemDir = QStringLiteral("/sys/");
    context.installDir = QStringLiteral("/opt/ts/");
    QTEST(expandDirectoryWords(context, line), "expanded");
}

void TestScript::expansion_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("copy"); // "<T>" stands for the installation directory

    const QByteArray environ("[Environ]\nAppName=a\nInitDir=x\nFreeSize=1\n");
    QTest::newRow("comments and blank lines skipped")
        << QByteArray(environ + "copy before header\n[Install]\n; comment\n\ncopy a %SETUP%\n  ;not a comment\n")
        << QByteArray("copy a <T>\r\n  ;not a comment\r\n");
    QTest::newRow("later header is a command") << QByteArray("[Install]\n[Other]\nx\n") << QByteArray("[Other]\r\nx\r\n");
    QTest::newRow("last line without line end") << QByteArray("[Install]\ncopy a b") << QByteArray("copy a b");
    QTest::newRow("missing closing percent runs into the next line")
        << QByteArray("[Install]\ncopy a %SETUP\nmakedir b\n") << QByteArray("copy a makedir b\r\n");
    QTest::newRow("no command lines") << QByteArray(environ + "[Install]\n; nothing\n") << QByteArray();
    // The DOS end-of-file byte (0x1A, "<EOF>") ends the text, wherever it stands.
    QTest::newRow("end-of-file byte after the last line")
        << QByteArray("[Install]\ncopy a b\n<EOF>") << QByteArray("copy a b\r\n");
    QTest::newRow("end-of-file byte within a line")
        << QByteArray("[Install]\ncopy a b\nmakedir c<EOF>\nmakedir d\n") << QByteArray("copy a b\r\nmakedir c");
}

void TestScript::expansion()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, copy);
    Setup s;
    const QByteArray onDisk = test::script(script.constData()).replace("<EOF>", "\x1A");
    QVERIFY(writeFile(s.disk + QStringLiteral("INSTALL.INI"), onDisk));
    QVERIFY(expandInstallSection(s.context));
    QCOMPARE(readFile(s.target + QStringLiteral("install.ini")), copy.replace("<T>", QFile::encodeName(s.target)));
    QCOMPARE(readFile(s.disk + QStringLiteral("INSTALL.INI")), onDisk); // untouched
}

void TestScript::expansionReplacesALink()
{
    Setup s;
    QVERIFY(s.writeScript("[Install]\ncopy a %SETUP%\n"));
    QVERIFY(writeFile(s.path() + QStringLiteral("x"), "the user's own"));
    QVERIFY(QFile::link(QStringLiteral("../x"), s.target + QStringLiteral("install.ini")));
    QVERIFY(expandInstallSection(s.context));
    QCOMPARE(readFile(s.path() + QStringLiteral("x")), QByteArray("the user's own"));
    const QFileInfo copy(s.target + QStringLiteral("install.ini"));
    QVERIFY(copy.isFile() && !copy.isSymLink());
    QCOMPARE(readFile(copy.filePath()), "copy a " + QFile::encodeName(s.target) + "\r\n");
    QCOMPARE(QDir(s.target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("install.ini")});
}

void TestScript::expansionFailures_data()
{
    QTest::addColumn<QByteArray>("script"); // empty: no script
    QTest::addColumn<bool>("targetExists");

    QTest::newRow("header in small letters") << QByteArray("[install]\nx\n") << true;
    QTest::newRow("blank after header") << QByteArray("[Install] \nx\n") << true;
    QTest::newRow("header without line end") << QByteArray("[Environ]\n[Install]") << true;
    QTest::newRow("expanded line too long") << QByteArray("[Install]\n" + QByteArray(1000, 'x') + "%SETUP%\n") << true;
    QTest::newRow("no script") << QByteArray() << true;
    QTest::newRow("copy cannot be created") << QByteArray("[Install]\nx\n") << false;
}

void TestScript::expansionFailures()
{
    QFETCH(QByteArray, script);
    Setup s;
    if (!script.isEmpty())
        QVERIFY(s.writeScript(script.constData()));
    QFETCH(bool, targetExists);
    if (!targetExists)
        s.context.installDir = s.target + QStringLiteral("missing/");
    QStringList log;
    MessageLog messages(&log);
    QCOMPARE(runNextCommand(s.context, {}), CommandOutcome::Stop);
    QCOMPARE(log, QStringList{QString::fromUtf8("stop: INSTALL.INIの[Install]セクションが不正です")});
    QVERIFY(s.context.expansionDue);
}

// ---- Running the copy --------------------------------------------------------------------------

void TestScript::diskChangeLines_data()
{
    QTest::addColumn<QByteArray>("line"); // the whole Install section, UTF-8
    QTest::addColumn<QString>("proof");   // empty: the line goes to the command library
    QTest::addColumn<QString>("label");

    QTest::newRow("capitals") << QByteArray("CHANGEFD ../disk2/DISK2 DISK2\n") << QStringLiteral("../disk2/DISK2")
                              << QStringLiteral("DISK2");
    QTest::newRow("small letters") << QByteArray("changefd p L\n") << QStringLiteral("p") << QStringLiteral("L");
    QTest::newRow("leading and doubled blanks") << QByteArray("  ChangeFD   p  L\n") << QStringLiteral("p")
                                                << QStringLiteral("L");
    QTest::newRow("two-byte label") << QByteArray("CHANGEFD p ディスク２\n") << QStringLiteral("p")
                                    << QString::fromUtf8("ディスク２");
    QTest::newRow("last line without line end keeps its label") << QByteArray("CHANGEFD p DISK2") << QStringLiteral("p")
                                                                << QStringLiteral("DISK2");
    QTest::newRow("words after the label") << QByteArray("CHANGEFD p DISK2 more\n") << QStringLiteral("p")
                                           << QStringLiteral("DISK2");
    QTest::newRow("command word at the end goes to the library") << QByteArray("makedir <T>CHANGEFD\n") << QString()
                                                                  << QString();
}

void TestScript::diskChangeLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, proof);
    Setup s;
    QVERIFY(s.writeScript(QByteArray("[Install]\n" + line.replace("<T>", QFile::encodeName(s.target))).constData()));
    QStringList prompts;
    const DiskPrompt prompt = [&](const QByteArray& appName, const QByteArray& label, const QByteArray& path) {
        prompts << fromCp932(appName) + u'|' + fromCp932(label) + u'|' + fromCp932(path);
        return true;
    };
    s.context.appName = toCp932(QString::fromUtf8("ターフスキャン"));
    MessageLog messages;
    QCOMPARE(runNextCommand(s.context, prompt), CommandOutcome::Continue);
    QCOMPARE(runNextCommand(s.context, prompt), CommandOutcome::Continue);
    QCOMPARE(messages.entries(), QStringList());
    if (proof.isEmpty()) {
        QCOMPARE(prompts, QStringList());
        QVERIFY(QFileInfo(s.target + QStringLiteral("CHANGEFD")).isDir());
    } else {
        QFETCH(QString, label);
        QCOMPARE(prompts, QStringList{QString::fromUtf8("ターフスキャン|") + label + u'|' + proof});
    }
}

void TestScript::libraryResults_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("answer"); // of the disk-change prompt
    QTest::addColumn<CommandOutcome>("outcome");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("0: done") << QByteArray("makedir <T>new\n") << true << CommandOutcome::Continue << QStringList();
    QTest::newRow("2: quietly") << QByteArray("quit\n") << true << CommandOutcome::Stop << QStringList();
    QTest::newRow("other: the library's text")
        << QByteArray("bogus arg\n") << true << CommandOutcome::Stop
        << QStringList{QString::fromUtf8("stop: コマンドbogus arg\nでエラーが発生しました\nbogusは知らないコマンドです")};
    QTest::newRow("disk change confirmed") << QByteArray("CHANGEFD p L\n") << true << CommandOutcome::Continue << QStringList();
    QTest::newRow("disk change cancelled") << QByteArray("CHANGEFD p L\n") << false << CommandOutcome::Stop
                                           << QStringList{QString::fromUtf8("info: 中断しました")};
    QTest::newRow("disk change without label")
        << QByteArray("CHANGEFD p\n") << true << CommandOutcome::Stop
        << QStringList{QString::fromUtf8("stop: INSTALL.INIの[Install]セクションが不正です")};
}

void TestScript::libraryResults()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, answer);
    Setup s;
    QVERIFY(s.writeScript(QByteArray("[Install]\n" + line.replace("<T>", QFile::encodeName(s.target))).constData()));
    MessageLog messages;
    const DiskPrompt prompt = [&](const QByteArray&, const QByteArray&, const QByteArray&) { return answer; };
    QCOMPARE(runNextCommand(s.context, prompt), CommandOutcome::Continue);
    QTEST(runNextCommand(s.context, prompt), "outcome");
    QTEST(messages.entries(), "messages");
    QVERIFY(!s.context.finished);
    if (qstrcmp(QTest::currentDataTag(), "0: done") == 0)
        QVERIFY(QFileInfo(s.target + QStringLiteral("new")).isDir());
}

void TestScript::firstCallOnlyExpands()
{
    Setup s;
    QVERIFY(s.writeScript("[Install]\n; nothing to do\n"));
    MessageLog messages;
    QCOMPARE(runNextCommand(s.context, {}), CommandOutcome::Continue);
    QVERIFY(!s.context.expansionDue);
    QVERIFY(QFileInfo::exists(s.target + QStringLiteral("install.ini")));
    QCOMPARE(messages.entries(), QStringList());
    QCOMPARE(runNextCommand(s.context, {}), CommandOutcome::Finished);
    QVERIFY(s.context.finished);
    QCOMPARE(messages.entries(), QStringList{QString::fromUtf8("info: インストールを終了しました")});
}

void TestScript::longLinesRunInPieces_data()
{
    QTest::addColumn<int>("lineBytes"); // without the line end
    QTest::addColumn<int>("commands");  // calls that run a command before the end is reached

    QTest::newRow("254 bytes and LF: one line") << 254 << 1;
    QTest::newRow("255 bytes and LF: the LF alone is a second command") << 255 << 2;
}

void TestScript::longLinesRunInPieces()
{
    QFETCH(int, lineBytes);
    Setup s;
    QByteArray line = "makedir " + QFile::encodeName(s.target);
    line += QByteArray(lineBytes - line.size(), 'd');
    QVERIFY(s.writeScript(QByteArray("[Install]\n" + line + "\n").constData()));
    MessageLog messages;
    QCOMPARE(runNextCommand(s.context, {}), CommandOutcome::Continue);
    int commands = 0;
    while (runNextCommand(s.context, {}) == CommandOutcome::Continue)
        ++commands;
    QTEST(commands, "commands");
    QVERIFY(QFileInfo(QFile::decodeName(line.mid(8))).isDir());
    QCOMPARE(messages.entries(), QStringList{QString::fromUtf8("info: インストールを終了しました")});
}

// ---- The installation directory ---------------------------------------------------------------

void TestScript::scanLong_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<qint32>>("value");
    QTest::newRow("digits") << QByteArray("2450") << std::optional<qint32>(2450);
    QTest::newRow("leading blanks, trailing text") << QByteArray(" \t42KB") << std::optional<qint32>(42);
    QTest::newRow("signs") << QByteArray("-5") << std::optional<qint32>(-5);
    QTest::newRow("zero") << QByteArray("0") << std::optional<qint32>(0);
    QTest::newRow("held to 32 bits") << QByteArray("99999999999") << std::optional(std::numeric_limits<qint32>::max());
    QTest::newRow("not a number") << QByteArray("many") << std::optional<qint32>();
    QTest::newRow("sign alone") << QByteArray("-") << std::optional<qint32>();
    QTest::newRow("empty") << QByteArray() << std::optional<qint32>();
}

void TestScript::scanLong()
{
    QFETCH(QByteArray, text);
    QTEST(ts::installer::scanLong(text), "value");
}

void TestScript::freeSpace()
{
    QTemporaryDir dir;
    const QString notYetMade = dir.path() + QStringLiteral("/a/b/c/");
    const std::optional<qint64> free = freeKilobytes(notYetMade);
    QVERIFY(free && *free > 0);
    QVERIFY(enoughSpace("0", notYetMade));
    QVERIFY(!enoughSpace("many", notYetMade));
    // Half of what is free: a 32-bit product of blocks and block size overflows past 4 GB free.
    QVERIFY(enoughSpace(QByteArray::number(std::min<qint64>(*free / 2, std::numeric_limits<qint32>::max())), notYetMade));
    if (*free >= std::numeric_limits<qint32>::max())
        QSKIP("more free space than FreeSize can ask for");
    QVERIFY(!enoughSpace(QByteArray::number(*free + 1024), notYetMade));
}

void TestScript::installDir_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<QString>>("resolved");
    const QString home = QDir::homePath();
    QTest::newRow("absolute") << QStringLiteral("/opt/TurfScan") << std::optional<QString>(QStringLiteral("/opt/TurfScan/"));
    QTest::newRow("letter case kept") << QStringLiteral("/opt/turfscan/") << std::optional<QString>(QStringLiteral("/opt/turfscan/"));
    QTest::newRow("relative to the installer") << QStringLiteral("sub/dir") << std::optional<QString>(QStringLiteral("/media/disk1/sub/dir/"));
    QTest::newRow("dots") << QStringLiteral("../x/./y/..") << std::optional<QString>(QStringLiteral("/media/x/"));
    QTest::newRow("home") << QStringLiteral("~/turfscan") << std::optional<QString>(home + QStringLiteral("/turfscan/"));
    QTest::newRow("empty is the installer's own") << QString() << std::optional<QString>(QStringLiteral("/media/disk1/"));
    QTest::newRow("root") << QStringLiteral("/") << std::optional<QString>(QStringLiteral("/"));
    QTest::newRow("255 bytes") << QString(u'/' + QString(253, u'a')) << std::optional<QString>(u'/' + QString(253, u'a') + u'/');
    QTest::newRow("256 bytes") << QString(u'/' + QString(254, u'a')) << std::optional<QString>();
    QTest::newRow("no CP932 form") << QString::fromUtf8("/opt/café") << std::optional<QString>();
}

void TestScript::installDir()
{
    QFETCH(QString, typed);
    QTEST(resolveInstallDir(typed, QStringLiteral("/media/disk1")), "resolved");
}

void TestScript::withinDirectory_data()
{
    QTest::addColumn<QString>("path"); // "<S>" the test's folder, holding disk/, target/ and link -> disk
    QTest::addColumn<bool>("within");
    QTest::newRow("the disk") << QStringLiteral("<S>disk/") << true;
    QTest::newRow("the disk spelt otherwise") << QStringLiteral("<S>disk/../disk/.") << true;
    QTest::newRow("the disk through a link") << QStringLiteral("<S>link/") << true;
    QTest::newRow("a folder on the disk") << QStringLiteral("<S>disk/sub/") << true;
    QTest::newRow("a folder not yet made on the disk") << QStringLiteral("<S>disk/new/deeper/") << true;
    QTest::newRow("a folder on the disk through a link") << QStringLiteral("<S>link/new/") << true;
    QTest::newRow("a link on the disk leading off it") << QStringLiteral("<S>disk/out/new/") << false;
    QTest::newRow("a link elsewhere leading onto it") << QStringLiteral("<S>target/in/new/") << true;
    QTest::newRow("another folder") << QStringLiteral("<S>target/") << false;
    QTest::newRow("a folder not yet made elsewhere") << QStringLiteral("<S>missing/new/") << false;
    QTest::newRow("a name that starts like the disk's") << QStringLiteral("<S>disk2/") << false;
    QTest::newRow("the folder that holds the disk") << QStringLiteral("<S>") << false;
}

void TestScript::withinDirectory()
{
    QFETCH(QString, path);
    Setup s;
    QDir().mkpath(s.disk + QStringLiteral("sub"));
    QDir().mkpath(s.path() + QStringLiteral("disk2"));
    QVERIFY(QFile::link(s.disk, s.path() + QStringLiteral("link")));
    QVERIFY(QFile::link(s.target, s.disk + QStringLiteral("out")));
    QVERIFY(QFile::link(s.disk, s.target + QStringLiteral("in")));
    QTEST(isWithinDirectory(path.replace(QStringLiteral("<S>"), s.path()), s.disk), "within");
    QVERIFY(!isWithinDirectory(s.disk, s.path() + QStringLiteral("missing/"))); // no directory, nothing within it
}

QTEST_GUILESS_MAIN(TestScript)
#include "tst_installer_script.moc"

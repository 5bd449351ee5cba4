// The command library, called as the installer calls it: through its entry point, by name.
#include "commandlibrary.h"
#include "installertest.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace ts::installer;
using namespace ts::installer::test;

namespace {

// What one command gave back. The tests expect 0 for done, 1 for an error with its text, and 2 for
// "quit", which has no text.
struct Call {
    int result;
    QString error;
};

// `utf8` with "<D>" for the test's folder, sent in CP932 with a line end as the script's lines are.
Call call(const CommandLibrary& library, const QString& dir, const char* utf8)
{
    QByteArray error;
    // The folder is put in before the conversion, so the whole command, path included, reaches the
    // library in CP932.
    const QByteArray command = toCp932(QString::fromUtf8(utf8).replace(QStringLiteral("<D>"), dir)) + '\n';
    const int result = library.run(command, &error);
    return {result, fromCp932(error)};
}

// An LHA archive made by the real `lha a` from `files` (paths relative to `from`), names in CP932.
bool lhaArchive(const QString& archive, const QString& from, const QStringList& files)
{
    QProcess lha;
    lha.setWorkingDirectory(from);
    // A fixed UTF-8 locale makes the file names mean the same to lha whatever locale the tests are
    // run in.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    lha.setProcessEnvironment(env);
    lha.start(QStringLiteral("lha"), QStringList{QStringLiteral("aqy"), archive} + files);
    // Also false when lha is not installed, since waiting for a process that never started fails.
    return lha.waitForFinished(60000) && lha.exitCode() == 0 && QFileInfo(archive).isFile();
}

// The bitwise CRC-16 with the reflected polynomial A001, starting at 0 and with no final
// inversion, which LHA archives use. The single byte 01 gives C0C1.
quint16 crc16(const QByteArray& data)
{
    quint16 crc = 0;
    for (char c : data) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// A stored (-lh0-) member with a level-0 header: any name at all, as a hostile archive has them.
QByteArray storedMember(const QByteArray& name, const QByteArray& data)
{
    // The header is built from the method name onwards; the two bytes that go before it, its size
    // and its checksum, can be worked out only when the rest is complete.
    QByteArray header("-lh0-");
    // Appends the lowest byte first: le(0x21A80000, 4) adds 00 00 A8 21.
    auto le = [&header](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header.append(char(v >> (8 * i)));
    };
    le(quint32(data.size()), 4);  // packed size
    le(quint32(data.size()), 4);  // original size
    le(0x21A80000, 4);            // time stamp
    le(0x20, 1);                  // attribute
    le(0, 1);                     // header level
    // The length has a single byte, and so has the size of the whole header. With 22 fixed bytes
    // besides the name, a name may have at most 233 bytes.
    le(quint32(name.size()), 1);
    header += name;
    // The checksum is that of the unpacked data, which for a stored member are the very bytes that
    // follow the header.
    le(crc16(data), 2);
    quint8 sum = 0;
    for (char c : header)
        sum = quint8(sum + quint8(c));
    // For the name "good" the size byte is 22 + 4 = 26; it counts neither itself nor the checksum,
    // which is the sum of the header bytes modulo 256.
    return char(header.size()) + QByteArray(1, char(sum)) + header + data;
}

} // namespace

// All tests share one loaded library, but each works in a temporary folder of its own, so none
// depends on what another left behind.
class TestCommandLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void results_data();
    void results();
    void errorTextFitsTheBuffer();
    void copy();
    void copyReplacesALinkNotItsTarget();
    void copyOntoAFullDisk();
    void extract();
    void extractRefusesHostileMembers();
    void extractDamagedArchive();
    void extractThroughNoLink();
    void setpath();

private:
    CommandLibrary m_library;
};

void TestCommandLibrary::initTestCase()
{
    // When this check fails, QtTest runs none of the other tests, so they may take the library as
    // loaded.
    QString why;
    QVERIFY2(m_library.load(QStringLiteral(TS_INSTALLER_BIN_DIR), &why), qPrintable(why));
}

// "<D>" stands for a folder that exists only once a row runs; results() replaces it in the
// expected error, and call() in the command.
void TestCommandLibrary::results_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("error");

    QTest::newRow("makedir with parents") << QByteArray("makedir <D>/a/b/c") << 0 << QString();
    // The mixed case also shows that command names are found in any letter case.
    QTest::newRow("makedir of an existing directory") << QByteArray("MakeDir <D>") << 0 << QString();
    // results() puts a plain file named "file" into the folder, and no directory can be made below
    // it.
    QTest::newRow("makedir through a file") << QByteArray("makedir <D>/file/x") << 1
                                            << QString::fromUtf8("ディレクトリ<D>/file/xを作成出来ません");
    // The blank between the words belongs to the name, while the one at the end is dropped.
    QTest::newRow("last argument is the rest of the line") << QByteArray("makedir <D>/two words ") << 0 << QString();
    QTest::newRow("quit") << QByteArray("quit") << 2 << QString();
    QTest::newRow("blank line") << QByteArray("   ") << 0 << QString();
    QTest::newRow("unknown command") << QByteArray("format c:") << 1 << QString::fromUtf8("formatは知らないコマンドです");
    QTest::newRow("missing argument") << QByteArray("copy <D>/file") << 1 << QString::fromUtf8("copy: 引数が足りません");
    QTest::newRow("unclosed quote") << QByteArray("copy \"<D>/file <D>/x") << 1 << QString::fromUtf8("copy: 引用符が閉じていません");
    QTest::newRow("missing source") << QByteArray("copy <D>/none <D>/x") << 1 << QString::fromUtf8("ファイル<D>/noneがありません");
    QTest::newRow("missing archive") << QByteArray("extract <D>/none.lzh <D>/x") << 1
                                     << QString::fromUtf8("書庫<D>/none.lzhがありません");
    // One character above the limit of 40; setpath() below shows that 40 are accepted.
    QTest::newRow("path longer than the program reads")
        << QByteArray("setpath <D>/Kishu.ini 56 " + QByteArray(41, 'k')) << 1
        << QString::fromUtf8("パス") + QString(41, u'k') + QString::fromUtf8("が40文字を超えています");
    QTest::newRow("blanks not a number") << QByteArray("setpath <D>/Kishu.ini many kishu.dat") << 1
                                         << QString::fromUtf8("空白の数manyが不正です");
}

void TestCommandLibrary::results()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("file")), "x"));
    const Call c = call(m_library, dir.path(), command.constData());
    QTEST(c.result, "result");
    // Compares the whole text, so a change in the wording of a message must be made in the rows
    // too.
    QCOMPARE(c.error, error.replace(QStringLiteral("<D>"), dir.path()));
    // mid(8) cuts off "makedir " and leaves the path. The row spelt "MakeDir" does not start that
    // way and is checked by its result alone.
    if (command.startsWith("makedir") && c.result == 0)
        QVERIFY(QFileInfo(QString::fromUtf8(command.mid(8)).replace(QStringLiteral("<D>"), dir.path()).trimmed()).isDir());
}

void TestCommandLibrary::errorTextFitsTheBuffer()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("file")), "x"));
    // 120 characters take 240 bytes in CP932; with "ディレクトリ" (12 bytes) and "/file/" (6 bytes) the
    // message passes 255 bytes however short the folder's path is.
    const QString kanji = QString(120, QChar(u'漢'));
    const Call c = call(m_library, dir.path(), QByteArray("makedir <D>/file/" + kanji.toUtf8()).constData());
    QCOMPARE(c.result, 1);
    const QByteArray bytes = toCp932(c.error);
    // The text is turned back into CP932 because the limit counts bytes, not characters. 254 is
    // right when the next character needs two bytes and only one is free.
    QVERIFY(bytes.size() <= 255 && bytes.size() >= 254); // cut before a character that would not fit
    bool clean = false;
    fromCp932(bytes, &clean);
    QVERIFY(clean);
}

void TestCommandLibrary::copy()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QVERIFY(writeFile(d + QStringLiteral("/src/prog"), "program"));
    QVERIFY(QFile::setPermissions(d + QStringLiteral("/src/prog"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // In CP932 "Ｔ" is the bytes 82 73, and 73 alone is the letter "s", so handling the name byte
    // by byte as ASCII could spoil it.
    QVERIFY(writeFile(d + QString::fromUtf8("/src/基準Ｔ.yes"), "times"));
    QVERIFY(writeFile(d + QStringLiteral("/to/old"), "old"));

    // The slash at the end makes the target a directory, and the file keeps its own name in it.
    // The next copy leaves the slash out and relies on the directory being there.
    QCOMPARE(call(m_library, d, "copy <D>/src/prog <D>/to/").result, 0);
    QCOMPARE(readFile(d + QStringLiteral("/to/prog")), QByteArray("program"));
    QVERIFY(QFileInfo(d + QStringLiteral("/to/prog")).isExecutable());
    QCOMPARE(call(m_library, d, "copy <D>/src/基準Ｔ.yes <D>/to").result, 0); // an existing directory
    QCOMPARE(readFile(d + QString::fromUtf8("/to/基準Ｔ.yes")), QByteArray("times"));
    QCOMPARE(call(m_library, d, "copy <D>/src/prog <D>/to/old").result, 0); // replaced
    QCOMPARE(readFile(d + QStringLiteral("/to/old")), QByteArray("program"));
    QVERIFY(writeFile(d + QStringLiteral("/with blank/a"), "a"));
    // A source with a blank needs quotes; the target, being the last argument, does not.
    QCOMPARE(call(m_library, d, "copy \"<D>/with blank/a\" <D>/to/b c").result, 0);
    QCOMPARE(readFile(d + QStringLiteral("/to/b c")), QByteArray("a"));
    // Relative paths refer to the current directory.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(d + QStringLiteral("/src"));
    const Call relative = call(m_library, d, "copy prog ../rel");
    // The current directory belongs to the whole process. It is put back before any comparison,
    // because a failing QCOMPARE leaves the function at once.
    QDir::setCurrent(saved);
    QCOMPARE(relative.result, 0);
    QCOMPARE(readFile(d + QStringLiteral("/rel")), QByteArray("program"));
    // The four are prog, 基準Ｔ.yes, old and "b c". Hidden files are listed because the name of a
    // temporary file starts with a dot.
    QCOMPARE(QDir(d + QStringLiteral("/to")).entryList(QDir::Files | QDir::Hidden).size(), 4); // no temporary left
}

void TestCommandLibrary::copyReplacesALinkNotItsTarget()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QVERIFY(writeFile(d + QStringLiteral("/src/prog"), "program"));
    QVERIFY(writeFile(d + QStringLiteral("/x"), "the user's own"));
    QDir().mkpath(d + QStringLiteral("/to"));
    // One link leads to a real file and the other to nothing. Writing through the first would
    // change x, and through the second would create "nowhere".
    QVERIFY(QFile::link(QStringLiteral("../x"), d + QStringLiteral("/to/prog")));
    QVERIFY(QFile::link(QStringLiteral("../nowhere"), d + QStringLiteral("/to/dangling")));

    QCOMPARE(call(m_library, d, "copy <D>/src/prog <D>/to/").result, 0);
    QCOMPARE(call(m_library, d, "copy <D>/src/prog <D>/to/dangling").result, 0);
    QCOMPARE(readFile(d + QStringLiteral("/x")), QByteArray("the user's own"));
    QVERIFY(!QFileInfo::exists(d + QStringLiteral("/nowhere")));
    for (const char* name : {"/to/prog", "/to/dangling"}) {
        const QFileInfo placed(d + QLatin1String(name));
        // isFile() follows links, so isSymLink() has to be asked as well to tell a placed file
        // from a link to one.
        QVERIFY2(placed.isFile() && !placed.isSymLink(), name);
        QCOMPARE(readFile(placed.filePath()), QByteArray("program"));
    }
}

void TestCommandLibrary::copyOntoAFullDisk()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    QTemporaryDir dir;
    const QString full = dir.filePath(QStringLiteral("full"));
    QDir().mkpath(full);
    // Mounting can be refused even to root, for instance in a container, so a failure skips the
    // test.
    if (::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("no small file system could be mounted here");
    // Declared after the temporary folder, so it unmounts before the folder is deleted, also when
    // a check fails midway. MNT_DETACH lets go of the mount even while it is in use.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(full).constData(), MNT_DETACH); });
    // A disk already part full fills up while the last block is written out, as well as one that
    // fills up before.
    for (const int fill : {40000, 0}) {
        const QString other = full + QStringLiteral("/other");
        QFile::remove(other);
        QVERIFY(!fill || writeFile(other, QByteArray(fill, 'o')));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("big")), QByteArray(fill ? 30000 : 1 << 20, 'b')));
        const Call c = call(m_library, dir.path(), "copy <D>/big <D>/full/");
        QCOMPARE(c.result, 1);
        // The end of the message is the system's own text for the error, so the comparison needs
        // untranslated system messages.
        QCOMPARE(c.error, QString::fromUtf8("ファイル%1/full/bigに書けません: No space left on device").arg(dir.path()));
        // Neither the file nor its temporary is left to fill the disk.
        QCOMPARE(QDir(full).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 fill ? QStringList(QStringLiteral("other")) : QStringList());
    }
}

void TestCommandLibrary::extract()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QVERIFY(writeFile(d + QString::fromUtf8("/src/開催場/東京/4/96東京41.dat"), "card"));
    QVERIFY(writeFile(d + QString::fromUtf8("/src/成績/96東京41.sei"), "results"));
    QVERIFY(writeFile(d + QStringLiteral("/src/kishu.dat"), "jockeys"));
    QVERIFY(lhaArchive(d + QStringLiteral("/DATA.LZH"), d + QStringLiteral("/src"),
                       {QString::fromUtf8("開催場"), QString::fromUtf8("成績"), QStringLiteral("kishu.dat")}));
    // A file of an earlier installation is kept, never replaced.
    QVERIFY(writeFile(d + QStringLiteral("/to/kishu.dat"), "the user's own"));

    const Call c = call(m_library, d, "extract <D>/DATA.LZH <D>/to/");
    // The error is compared before the result, so a failure shows what the library said.
    QCOMPARE(c.error, QString());
    QCOMPARE(c.result, 0);
    QCOMPARE(readFile(d + QString::fromUtf8("/to/開催場/東京/4/96東京41.dat")), QByteArray("card"));
    QCOMPARE(readFile(d + QString::fromUtf8("/to/成績/96東京41.sei")), QByteArray("results"));
    QCOMPARE(readFile(d + QStringLiteral("/to/kishu.dat")), QByteArray("the user's own"));
    // The three are the two folders and kishu.dat; a temporary file left behind would be a fourth.
    QCOMPARE(QDir(d + QStringLiteral("/to")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
}

void TestCommandLibrary::extractRefusesHostileMembers()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // The first name climbs out of the target folder and the second is an absolute path, yet both
    // would land inside the test's own folder, where the checks below look for them. The zero byte
    // marks the end of the archive.
    QVERIFY(writeFile(d + QStringLiteral("/evil.lzh"),
                      storedMember("../escaped", "x") + storedMember(QFile::encodeName(d) + "/absolute", "x")
                          + storedMember("good", "fine") + QByteArray(1, '\0')));
    const Call c = call(m_library, d, "extract <D>/evil.lzh <D>/to");
    QCOMPARE(c.result, 1);
    // The first line of the error names the archive, and the refused members follow it.
    QVERIFY2(c.error.startsWith(QString::fromUtf8("書庫%1/evil.lzhを展開出来ません\n").arg(d)), qPrintable(c.error));
    QVERIFY2(c.error.contains(QString::fromUtf8("../escaped: 名前が不正です")), qPrintable(c.error));
    QVERIFY(!QFileInfo::exists(d + QStringLiteral("/escaped")));
    QVERIFY(!QFileInfo::exists(d + QStringLiteral("/absolute")));
    QCOMPARE(readFile(d + QStringLiteral("/to/good")), QByteArray("fine")); // the rest is unpacked
}

void TestCommandLibrary::extractDamagedArchive()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const QByteArray member = storedMember("cut", QByteArray(4000, 'c'));
    // The header still promises 4000 bytes, but only 3000 of them are in the file.
    QVERIFY(writeFile(d + QStringLiteral("/cut.lzh"), member.left(member.size() - 1000)));
    QByteArray corrupt = storedMember("crc", "data");
    // Here all the data is present but its last byte is changed, so only the checksum can show the
    // damage.
    corrupt[corrupt.size() - 1] = 'X';
    QVERIFY(writeFile(d + QStringLiteral("/crc.lzh"), corrupt + QByteArray(1, '\0')));
    QCOMPARE(call(m_library, d, "extract <D>/cut.lzh <D>/to").result, 1);
    QCOMPARE(call(m_library, d, "extract <D>/crc.lzh <D>/to").result, 1);
    // Neither a half-written file nor a temporary one is left.
    QCOMPARE(QDir(d + QStringLiteral("/to")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A link already inside the target folder is not gone through: a member below it is refused and
// what the link points to stays untouched; the other members are unpacked.
void TestCommandLibrary::extractThroughNoLink()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // In the archive "userlink" is an ordinary folder; in the target the same name is a link to
    // "out", so a member written by its path alone would land there.
    QVERIFY(writeFile(d + QStringLiteral("/src/pre/userlink/evil"), "evil"));
    QVERIFY(writeFile(d + QStringLiteral("/src/pre/good"), "fine"));
    QVERIFY(lhaArchive(d + QStringLiteral("/LINK.LZH"), d + QStringLiteral("/src"), {QStringLiteral("pre")}));
    QVERIFY(QDir().mkpath(d + QStringLiteral("/out")));
    QVERIFY(QDir().mkpath(d + QStringLiteral("/dst/pre")));
    QVERIFY(QFile::link(d + QStringLiteral("/out"), d + QStringLiteral("/dst/pre/userlink")));

    const Call c = call(m_library, d, "extract <D>/LINK.LZH <D>/dst");
    QCOMPARE(c.result, 1);
    QVERIFY2(c.error.contains(QString::fromUtf8("%1/dst/pre/userlinkはリンクです").arg(d)), qPrintable(c.error));
    QVERIFY(QDir(d + QStringLiteral("/out")).isEmpty());
    // The link itself must survive too: it is neither removed nor replaced by a folder.
    QVERIFY(QFileInfo(d + QStringLiteral("/dst/pre/userlink")).isSymLink());
    QCOMPARE(readFile(d + QStringLiteral("/dst/pre/good")), QByteArray("fine"));
}

void TestCommandLibrary::setpath()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QCOMPARE(call(m_library, d, "setpath \"<D>/Kishu.ini\" 56 kishu.dat").result, 0);
    // The file holds one line: the path, then the given number of blanks, then CR LF. The blanks
    // are added to the path, not filled up to a total width.
    QCOMPARE(readFile(d + QStringLiteral("/Kishu.ini")), QByteArray("kishu.dat" + QByteArray(56, ' ') + "\r\n"));
    QCOMPARE(call(m_library, d, "setpath <D>/Chou.ini 50 データ/調教師.dat").result, 0);
    QCOMPARE(readFile(d + QStringLiteral("/Chou.ini")),
             QByteArray(toCp932(QString::fromUtf8("データ/調教師.dat")) + QByteArray(50, ' ') + "\r\n"));
    // A settings file of an earlier installation stays as the user left it.
    QCOMPARE(call(m_library, d, "setpath <D>/Kishu.ini 56 other.dat").result, 0);
    QCOMPARE(readFile(d + QStringLiteral("/Kishu.ini")), QByteArray("kishu.dat" + QByteArray(56, ' ') + "\r\n"));
    // 40 characters are the longest path taken, and 0 is a valid number of blanks.
    QCOMPARE(call(m_library, d, QByteArray("setpath <D>/Full.ini 0 " + QByteArray(40, 'p')).constData()).result, 0);
    QCOMPARE(readFile(d + QStringLiteral("/Full.ini")), QByteArray(QByteArray(40, 'p') + "\r\n"));
}

// Runs the tests on a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestCommandLibrary)
#include "tst_installer_ashell.moc"

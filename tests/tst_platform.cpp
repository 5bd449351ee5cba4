#include "platform/cp932.h"
#include "platform/csvwriter.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "platform/newfile.h"
#include "platform/recordfile.h"
#include "platform/sqlite.h"
#include "platform/writerlock.h"
#include "support/tmpfs.h"
#include "support/unblock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>
#include <optional>
#include <thread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ts;

namespace {
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return path;
}
QByteArray sj(const char* utf8) { return cp932::encode(QString::fromUtf8(utf8)); }
int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}
} // namespace

class TstPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cp932_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii, backslash and tilde stay") << QStringLiteral("A1\\~") << QByteArray("A1\\~");
        QTest::newRow("full-width") << QString::fromUtf8("東京") << QByteArray("\x93\x8c\x8b\x9e");
        QTest::newRow("half-width katakana") << QString::fromUtf8("ﾀｰﾌ") << QByteArray("\xc0\xb0\xcc");
        QTest::newRow("circled one and kg") << QString::fromUtf8("①㎏") << QByteArray("\x87\x40\x87\x73");
        QTest::newRow("full-width blank") << QString::fromUtf8("　") << QByteArray("\x81\x40");
    }
    void cp932()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // Both directions are compared with the literal row, not with each other, so an encoder
        // and decoder that were wrong in matching ways would still fail.
        QCOMPARE(cp932::encode(text), bytes);
        QCOMPARE(cp932::decode(bytes), text);
    }

    void cp932Invalid()
    {
        // A lone lead byte decodes to the replacement character; a character without a CP932 form encodes as '?'.
        QCOMPARE(cp932::decode(QByteArray("A\x93")), QString::fromUtf8("A\uFFFD"));
        QCOMPARE(cp932::encode(QString::fromUtf8("A€")), QByteArray("A?"));
        // 東京ab takes six bytes but counts as four characters.
        QCOMPARE(cp932::charCount(sj("東京ab")), 4);
        // The first three characters are 東, 京 and a, so the span is 2 + 2 + 1 = 5 bytes.
        QCOMPARE(cp932::byteSpan(sj("東京ab"), 3), 5);
        for (unsigned char outside : {0x80, 0xA0, 0xFD}) // just outside the lead-byte ranges
            QVERIFY2(!cp932::isLeadByte(outside), qPrintable(QString::number(outside, 16)));
    }

    // The codec's tables against the system's iconv asked one character at a time: every byte and
    // every lead byte with every trail byte decoded, every UTF-16 code unit encoded (a unit without
    // a form is '?', a byte sequence without a character U+FFFD).
    void cp932AgreesWithIconv()
    {
        iconv_t in = iconv_open("UTF-16LE", "CP932");
        iconv_t out = iconv_open("CP932", "UTF-16LE");
        QVERIFY(in != iconv_t(-1) && out != iconv_t(-1));
        const auto convert = [](iconv_t cd, QByteArray from) -> std::optional<QByteArray> {
            char buf[8];
            char* src = from.data();
            char* dst = buf;
            size_t srcLeft = size_t(from.size()), dstLeft = sizeof buf;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft != 0)
                return std::nullopt;
            return QByteArray(buf, dst - buf);
        };
        int characters = 0, mismatches = 0;
        const auto check = [&](const QByteArray& bytes) {
            const auto utf16 = convert(in, bytes);
            const QString expected = utf16 && !utf16->isEmpty()
                                       ? QString(QChar(char16_t(quint8((*utf16)[0]) | quint8((*utf16)[1]) << 8)))
                                       : QStringLiteral("\uFFFD");
            characters += utf16 ? 1 : 0;
            if (cp932::decode(bytes) != expected && ++mismatches <= 5)
                qWarning("decode %s", bytes.toHex().constData());
            if (cp932::isValid(bytes) != (utf16 && !utf16->isEmpty()) && ++mismatches <= 5)
                qWarning("isValid %s", bytes.toHex().constData());
        };
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (!cp932::isLeadByte(uchar(b))) {
                check(QByteArray(1, char(b)));
                continue;
            }
            for (int t = 0; t <= 0xFF; ++t)
                check(QByteArray(1, char(b)) + char(t));
        }
        QVERIFY2(characters > 7900, qPrintable(QString::number(characters))); // the code page's size
        int encodable = 0;
        for (int u = 0x80; u <= 0xFFFF; ++u) {
            const char16_t unit = char16_t(u);
            const auto bytes = convert(out, QByteArray(reinterpret_cast<const char*>(&unit), sizeof unit));
            encodable += bytes ? 1 : 0;
            if (cp932::encode(QStringView(&unit, 1)) != bytes.value_or(QByteArray("?")) && ++mismatches <= 5)
                qWarning("encode U+%04X", u);
        }
        QVERIFY(encodable > 7000);
        iconv_close(in);
        iconv_close(out);
        QCOMPARE(mismatches, 0);
    }

    // The lead bytes of a two-byte character are 0x81–0x9F and 0xE0–0xFC; the bytes either side of
    // each range stand alone (0xA0–0xDF are half-width katakana).
    void leadBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chars");
        // The literal is split before the A because a hex escape takes every hex digit that
        // follows; written together, \x40A would be read as one escape.
        QTest::newRow("0x81, first of the first range") << QByteArray("\x81\x40" "A") << QString::fromUtf8("　A") << 2;
        QTest::newRow("0x9F, last of the first range") << QByteArray("\x9f\x40" "A") << QString::fromUtf8("檗A") << 2;
        QTest::newRow("0xE0, first of the second range") << QByteArray("\xe0\x40" "A") << QString::fromUtf8("漾A") << 2;
        QTest::newRow("0xFC, last of the second range") << QByteArray("\xfc\x40" "A") << QString::fromUtf8("髜A") << 2;
        QTest::newRow("0xA0 and 0xDF stand alone") << QByteArray("\xdf\x40" "A") << QString::fromUtf8("ﾟ@A") << 3;
    }
    void leadBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(int, chars);
        QCOMPARE(cp932::decode(bytes), text);
        QCOMPARE(cp932::encode(text), bytes);
        QCOMPARE(cp932::charCount(bytes), chars);
        // With the trailing A, a count of 2 means the first character took two bytes. The row with
        // 3 characters is three single bytes, so its first character spans one.
        QCOMPARE(cp932::byteSpan(bytes, 1), chars == 2 ? 2 : 1);
    }

    void parseNumber_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("value"); // -1: no number
        QTest::newRow("digits") << QByteArray("0550") << 550;
        QTest::newRow("leading blanks") << QByteArray("  12") << 12;
        QTest::newRow("all blanks") << QByteArray("   ") << -1;
        QTest::newRow("trailing blank") << QByteArray("12 ") << -1;
        QTest::newRow("letter") << QByteArray("1a2") << -1;
        QTest::newRow("sign") << QByteArray("-12") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void parseNumber()
    {
        QFETCH(QByteArray, field);
        QFETCH(int, value);
        // Using -1 for "no number" cannot hide a real result, since the "-12" row shows that a
        // sign is refused.
        QCOMPARE(ts::parseNumber(field).value_or(-1), value);
    }

    void fieldText()
    {
        // Digit texts come from a shared table: every one of them must read as its bytes.
        for (int width = 1, count = 10; width <= 4; ++width, count *= 10)
            for (int n = 0; n < count; ++n) {
                const QByteArray b = QByteArray::number(n).rightJustified(width, '0');
                if (ts::fieldText(b) != QLatin1String(b))
                    QFAIL(b.constData());
            }
        // Blanks, letters, wider fields and CP932 text are decoded.
        QCOMPARE(ts::fieldText(" 7"), u" 7"_qs);
        QCOMPARE(ts::fieldText("1A"), u"1A"_qs);
        QCOMPARE(ts::fieldText("12345"), u"12345"_qs);
        QCOMPARE(ts::fieldText(sj("東京")), QString::fromUtf8("東京"));
    }

    void recordFileReadsCharacters()
    {
        QTemporaryDir dir;
        // "12" then two full-width characters then a half-width one, then "9".
        const QString path = writeFile(dir, u"r.dat"_qs, QByteArray("12") + sj("東京ﾀ") + "9");
        RecordFile f;
        QVERIFY(f.open(path));
        QCOMPARE(f.size(), 8);
        QCOMPARE(f.text(1, 2), u"12"_qs);
        QCOMPARE(f.text(3, 2), QString::fromUtf8("東京"));  // two characters, four bytes
        QCOMPARE(f.text(3, 3), QString::fromUtf8("東京ﾀ"));
        QCOMPARE(f.number(8, 1).value_or(-1), 9);
        QVERIFY(!f.eofAt(8));
        // Position 9 is one past the last byte. Position 0 lies before the first and is reported
        // as the end too, so a zero position never reads data.
        QVERIFY(f.eofAt(9));
        QVERIFY(f.eofAt(0));
    }

    void recordFileAtTheEnd()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"r.dat"_qs, QByteArray("0123") + "\x93");
        RecordFile f;
        QVERIFY(f.open(path));
        bool cut = false;
        // The file has five bytes, and four are asked for from byte 3, so only bytes 3 to 5 come
        // back and the cut flag is set. The short data is still returned.
        QCOMPARE(f.read(3, 4, &cut), QByteArray("23\x93"));
        QVERIFY(cut);
        QCOMPARE(f.read(100, 3, &cut), QByteArray());
        QVERIFY(cut);
        QVERIFY(!f.number(3, 3)); // a number cut by the end of the file is no number
        QCOMPARE(f.number(1, 4).value_or(-1), 123);
        // The flag is still true from the earlier read, so this shows that a complete read clears
        // it and does not merely leave it alone.
        f.read(1, 4, &cut);
        QVERIFY(!cut);
    }

    void recordFileEmptyAndMissing()
    {
        QTemporaryDir dir;
        RecordFile f;
        QVERIFY(!f.open(dir.filePath(u"none"_qs)));
        // After a failed open the object can still be asked: it reports the end at the first
        // position, just as an empty file that opened does.
        QVERIFY(f.eofAt(1));
        QVERIFY(f.open(writeFile(dir, u"empty"_qs, {})));
        QVERIFY(f.eofAt(1));
        QCOMPARE(f.text(1, 5), QString());
    }

    // Only a regular file is a data file; the rest is not found, at once and without a word from Qt.
    void recordFileOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opens");
        QTest::newRow("regular file") << u"file"_qs << true;
        QTest::newRow("link to a regular file") << u"link to file"_qs << true;
        QTest::newRow("FIFO") << u"fifo"_qs << false;
        QTest::newRow("link to a FIFO") << u"link to fifo"_qs << false;
        QTest::newRow("directory") << u"directory"_qs << false;
        QTest::newRow("character device") << u"/dev/zero"_qs << false;
        QTest::newRow("name with a NUL") << u"nul"_qs << false;
        QTest::newRow("empty name") << u"empty"_qs << false;
        QTest::newRow("larger than any data file") << u"huge"_qs << false;
    }
    void recordFileOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(u"fifo"_qs);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString file = writeFile(dir, u"file"_qs, "abc");
        const QString huge = writeFile(dir, u"huge"_qs, {});
        QVERIFY(QFile::resize(huge, RecordFile::MaxSize + 1)); // sparse: nothing is written
        QVERIFY(QFile::link(file, dir.filePath(u"link to file"_qs)));
        QVERIFY(QFile::link(fifo, dir.filePath(u"link to fifo"_qs)));
        QVERIFY(QDir(dir.path()).mkdir(u"directory"_qs));
        const QString path = kind == u"nul" ? file + QChar(0) + u"x"
                             : kind == u"empty"  ? QString()
                             : kind.startsWith(u'/') ? kind
                                                      : dir.filePath(kind);

        RecordFile f;
        bool opened = false;
        const fixture::Unblocked run = fixture::runUnblocked([&] { opened = f.open(path); }, {fifo});
        QVERIFY2(run.returnedByItself, "the open waited for a writer");
        QCOMPARE(run.warnings, QStringList());
        QCOMPARE(opened, opens);
        QCOMPARE(f.isOpen(), opens);
        QCOMPARE(f.text(1, 3), opens ? u"abc"_qs : QString());
        // Its start alone opens by the same rules.
        const fixture::Unblocked start = fixture::runUnblocked([&] { opened = f.openStart(path, 2); }, {fifo});
        QVERIFY2(start.returnedByItself, "the open waited for a writer");
        QCOMPARE(opened, opens);
        QCOMPARE(f.text(1, 3), opens ? u"ab"_qs : QString());
    }

    // The start of a file: as many bytes as asked for, or all of a shorter file.
    void recordFileStart_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QByteArray>("read");
        QTest::newRow("none") << qint64(0) << QByteArray();
        QTest::newRow("part") << qint64(4) << QByteArray("0123");
        QTest::newRow("all of it") << qint64(10) << QByteArray("0123456789");
        QTest::newRow("more than there is") << qint64(50) << QByteArray("0123456789");
    }
    void recordFileStart()
    {
        QFETCH(qint64, bytes);
        QTemporaryDir dir;
        RecordFile f;
        QVERIFY(f.openStart(writeFile(dir, u"r.sei"_qs, "0123456789"), bytes));
        QTEST(f.bytes(1, 100).toByteArray(), "read");
        QCOMPARE(f.size(), f.bytes(1, 100).size());
    }

    // What can be read, what cannot and what is not there, each told without waiting on a FIFO.
    void unreadableWithoutWaiting()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(u"fifo"_qs);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString file = writeFile(dir, u"file"_qs, "abc");
        const QString denied = writeFile(dir, u"denied"_qs, "abc");
        QStringList why;
        const auto previous = fs::setFaultHook([&](fs::Step s, const QString& p) {
            return s == fs::Step::Read && p == denied ? EACCES : 0;
        });
        const fixture::Unblocked run = fixture::runUnblocked([&] {
            for (const QString& p : {fifo, file, dir.path(), dir.filePath(u"missing"_qs), denied})
                why << fs::unreadable(p);
        }, {fifo});
        fs::setFaultHook(previous);
        QVERIFY2(run.returnedByItself, "looking at a FIFO waited for a writer");
        QCOMPARE(why, (QStringList{QString(), QString(), QString(), QString(), QString::fromLocal8Bit(std::strerror(EACCES))}));
    }

    // What is read is what was there when the file was opened: a file cut short or rewritten by
    // another program meanwhile is no fault (a mapped file would die of SIGBUS on the next read).
    void recordFileKeepsWhatWasOpened()
    {
        QTemporaryDir dir;
        QByteArray bytes;
        // Position p holds the digit (p - 1) % 10, so any slice can be predicted: position 9001
        // holds 0, and four characters from there are "0123".
        for (int i = 0; i < 3 * 4096; ++i)
            bytes += char('0' + i % 10);
        const QString path = writeFile(dir, u"kishu.dat"_qs, bytes);
        RecordFile f;
        QVERIFY(f.open(path));
        // Only ten bytes are left on disk, so the read at 9001 below can succeed only from what
        // was taken in at the open.
        QVERIFY(QFile::resize(path, 10));
        QCOMPARE(f.size(), bytes.size());
        QCOMPARE(f.text(9001, 4), u"0123"_qs);
        QVERIFY(!f.eofAt(bytes.size()));
        writeFile(dir, u"kishu.dat"_qs, "other");
        QCOMPARE(f.text(1, 3), u"012"_qs);
        // Opening an object that is already open replaces its old contents and size.
        QVERIFY(f.open(path)); // opened again, the file as it is now
        QCOMPARE(f.size(), 5);
        QCOMPARE(f.text(1, 5), u"other"_qs);
    }

    void fileTable()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"a"_qs, "abc");
        FileTable t;
        // One path may be open under two file numbers at once, and closing one number leaves the
        // other open.
        QVERIFY(t.open(CardFileNo, path));
        QVERIFY(t.open(ResultsFileNo, path));
        // The path is good, so it is the number 12 that gets refused.
        QVERIFY(!t.open(12, path));
        QVERIFY(!t.open(HorseFileNo, dir.filePath(u"missing"_qs)));
        QVERIFY(t.isOpen(CardFileNo) && t.isOpen(ResultsFileNo) && !t.isOpen(HorseFileNo));
        QCOMPARE(t.file(CardFileNo)->text(1, 3), u"abc"_qs);
        t.close(CardFileNo);
        QVERIFY(!t.isOpen(CardFileNo));
        t.closeAll();
        QVERIFY(!t.isOpen(ResultsFileNo));
    }

    void moveNeverReplaces()
    {
        QTemporaryDir dir;
        const QString a = writeFile(dir, u"a"_qs, "new");
        const QString b = writeFile(dir, u"b"_qs, "filed");
        // The refusal must leave both sides as they were: the target keeps its bytes and the
        // source is still there for the caller to deal with.
        QCOMPARE(fs::moveNoReplace(a, b).result, fs::MoveResult::TargetExists);
        QFile fb(b);
        QVERIFY(fb.open(QIODevice::ReadOnly));
        QCOMPARE(fb.readAll(), QByteArray("filed"));
        QVERIFY(fs::exists(a));

        const QString c = dir.filePath(QString::fromUtf8("開催場の.dat"));
        QCOMPARE(fs::moveNoReplace(a, c).result, fs::MoveResult::Moved);
        QVERIFY(!fs::exists(a) && fs::exists(c));

        // A missing source is told apart from an occupied target, and it carries an error text.
        const auto failed = fs::moveNoReplace(dir.filePath(u"missing"_qs), dir.filePath(u"x"_qs));
        QCOMPARE(failed.result, fs::MoveResult::Failed);
        QVERIFY(!failed.error.isEmpty());
    }

    void listAndFolders()
    {
        QTemporaryDir dir;
        // The names are made out of order and include near misses. s961.lzh shows that the pattern
        // must match from the start of the name, and the expected list is in name order.
        for (const char* n : {"961.lzh", "s961.lzh", "9b.lzh", "9a.LZH", "x.lzh"})
            writeFile(dir, QString::fromUtf8(n), "x");
        // The folder's name matches 9*.lzh as well, yet it is absent from the expected list, so
        // listing returns files only.
        const QString sub = dir.filePath(u"9dir.lzh"_qs);
        QVERIFY(fs::createFolder(sub));
        QVERIFY(fs::createFolder(sub)); // an existing folder is not an error
        QVERIFY(fs::folderExists(sub));
        // Downloaded names may be in capitals; the pattern matches as the original's file list did.
        QCOMPARE(fs::list(dir.path(), u"9*.lzh"_qs), (QStringList{u"961.lzh"_qs, u"9a.LZH"_qs, u"9b.lzh"_qs}));
    }

    void writeAtomically()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"Kishu.ini"_qs, "old");
        QVERIFY(fs::writeAtomically(path, "new contents"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("new contents"));
        // Missing parent folders are not created; the write just reports failure.
        QVERIFY(!fs::writeAtomically(dir.filePath(u"no/such/dir"_qs), "x"));
    }

    // Every step of the atomic write is checked: a failing one leaves the old contents and no
    // temporary file, and says why. A failed flush of the folder comes after the rename, so the
    // new contents are there but the write is still reported as failed.
    void writeAtomicallyChecksEveryStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("write") << int(fs::Step::Write) << QByteArray("old");
        QTest::newRow("sync file") << int(fs::Step::SyncFile) << QByteArray("old");
        QTest::newRow("rename") << int(fs::Step::Rename) << QByteArray("old");
        QTest::newRow("sync folder") << int(fs::Step::SyncFolder) << QByteArray("new contents");
    }
    void writeAtomicallyChecksEveryStep()
    {
        QFETCH(int, step);
        QFETCH(QByteArray, left);
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"Kishu.ini"_qs, "old");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        const auto previous = fs::setFaultHook([&](fs::Step s, const QString&) { return int(s) == step ? EIO : 0; });
        QString error;
        const bool written = fs::writeAtomically(path, "new contents", &error);
        fs::setFaultHook(previous);
        QVERIFY(!written);
        QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EIO)));
        QCOMPARE(readAll(path), left);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Kishu.ini"_qs});
        // Without the fault: written, and the replaced file's modes kept.
        QVERIFY(fs::writeAtomically(path, "new contents"));
        QCOMPARE(readAll(path), QByteArray("new contents"));
        QCOMPARE(modeOf(path), 0600);
    }

    // A full disk: each writer of whole files fails with the system's reason, keeps what was
    // there and leaves no temporary file; with room again the same write succeeds.
    void writersOnAFullDisk()
    {
        test::Tmpfs disk("64k");
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is not allowed here");
        const QString old = disk.path() + u"/Chou.ini";
        QVERIFY(fs::writeAtomically(old, "old"));
        disk.fill();
        const QByteArray big(32 * 1024, 'n');
        const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
        QString error;
        QVERIFY(!fs::writeAtomically(old, big, &error));
        QCOMPARE(error, full);
        QVERIFY(!fs::writeReplacing(old, big, &error));
        QCOMPARE(error, full);
        const fs::Move created = fs::createNew(disk.path() + u"/kishu.dat", big);
        QCOMPARE(created.result, fs::MoveResult::Failed);
        QCOMPARE(created.error, full);
        {
            csv::Writer w(old);
            QVERIFY(w.open());
            for (int i = 0; i < 2000; ++i)
                w.row({u"202105010101"_qs, QString::number(i)});
            QVERIFY(!w.commit());
            QCOMPARE(w.error(), full);
        }
        QCOMPARE(readAll(old), QByteArray("old"));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{u"Chou.ini"_qs, u"filler"_qs}));
        disk.unfill();
        QVERIFY(fs::writeAtomically(old, big));
        QCOMPARE(readAll(old), big);
    }

    // The temporary files of killed writers are told from the user's files by their names.
    void temporaries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("temporary");
        QTest::newRow("unique") << u".Chou.ini.REgqpr.tmp"_qs << true;
        QTest::newRow("of a day file") << QString::fromUtf8(".96阪神48.dat.jYzhJx.tmp") << true;
        QTest::newRow("replacing") << u".Chou.ini.tmp"_qs << true;
        QTest::newRow("the file itself") << u"Chou.ini"_qs << false;
        QTest::newRow("another file's") << u".Chou.ini2.REgqpr.tmp"_qs << false;
        QTest::newRow("not hidden") << u"Chou.ini.REgqpr.tmp"_qs << false;
        QTest::newRow("user's backup") << u".Chou.ini.old.tmp"_qs << false;
    }
    void temporaries()
    {
        QFETCH(QString, name);
        QFETCH(bool, temporary);
        QCOMPARE(fs::isTemporaryOf(name, u"Chou.ini"_qs) || fs::isTemporaryOf(name, QString::fromUtf8("96阪神48.dat")), temporary);
        QTemporaryDir dir;
        writeFile(dir, name, "x");
        fs::removeTemporaries(dir.filePath(u"Chou.ini"_qs));
        fs::removeTemporaries(dir.filePath(QString::fromUtf8("96阪神48.dat")));
        QCOMPARE(QFile::exists(dir.filePath(name)), !temporary);
    }

    // An archive copied over the name between the identity check and the removal is kept: the
    // name is moved aside first and only the file that was opened is unlinked.
    void removeNameKeepsAFilePutThere()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, u"961.lzh"_qs, "filed");
        fs::HeldFile held = fs::HeldFile::open(path);
        QVERIFY(held.isOpen());
        const auto previous = fs::setFaultHook([&](fs::Step s, const QString& p) {
            if (s == fs::Step::Remove && p == path) {
                QFile::remove(path);
                writeFile(dir, u"961.lzh"_qs, "newer");
            }
            return 0;
        });
        QString error;
        const fs::HeldFile::Removal r = held.removeName(&error);
        fs::setFaultHook(previous);
        QCOMPARE(r, fs::HeldFile::Removal::Replaced);
        QCOMPARE(readAll(path), QByteArray("newer"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"961.lzh"_qs});
        fs::HeldFile again = fs::HeldFile::open(path);
        QCOMPARE(again.removeName(&error), fs::HeldFile::Removal::Removed);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // One writer at a time: a second taker is refused naming the holder, or waits until the holder
    // lets go; the lock goes with its holder, and a link at the lock file's name is not followed.
    void writerLock()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + u'/';
        // A longer text of an earlier holder is replaced whole, not overwritten at its start.
        writeFile(dir, QLatin1String(WriterLockName), "1 turfscan-cli import-csv\nmessage of before\n");
        {
            const WriterLock first = WriterLock::acquire(root, QStringLiteral("turfscan-cli import"));
            QVERIFY(first.held());
            const WriterLock second = WriterLock::acquire(root, QStringLiteral("成績ﾌｧｲﾙ解凍"));
            QVERIFY(!second.held());
            QVERIFY(second.busy());
            QCOMPARE(second.error(), QString::number(QCoreApplication::applicationPid()) + u" turfscan-cli import");
            const QString refusal = lockRefusal(second);
            QVERIFY2(refusal.contains(u"turfscan-cli import") && refusal.contains(root), qPrintable(refusal));
        }
        // Released with its holder: taken again at once, and a waiter gets it once the holder ends.
        WriterLock holder = WriterLock::acquire(root, QStringLiteral("holder"));
        QVERIFY(holder.held());
        int waited = 0;
        std::thread release([&] {
            QThread::msleep(200);
            holder = WriterLock();
        });
        const WriterLock waiter = WriterLock::acquire(root, QStringLiteral("waiter"), [&] { ++waited; });
        release.join();
        QVERIFY(waiter.held());
        QCOMPARE(waited, 1);

        // The lock file is the user's alone, also one an earlier version made with the umask's modes.
        QCOMPARE(modeOf(root + QLatin1String(WriterLockName)), 0600);

        QTemporaryDir other;
        QVERIFY(QFile::link(other.filePath(QStringLiteral("target")), other.path() + u'/' + QLatin1String(WriterLockName)));
        const WriterLock throughLink = WriterLock::acquire(other.path(), QStringLiteral("x"));
        QVERIFY(!throughLink.held());
        QVERIFY(!throughLink.busy());
        QVERIFY(!QFile::exists(other.filePath(QStringLiteral("target"))));
    }

    // Each migration's schema and the version it brings are committed together: a program stopped
    // after any commit (every later commit refused, as when it is killed there) leaves a file the
    // next one opens and finishes.
    void migrationIsWhole()
    {
        const std::vector<const char*> steps = {"CREATE TABLE a(x);", "CREATE TABLE b(y);"};
        for (int allowed = 0; allowed <= 3; ++allowed) {
            int left = -1; // the version the stopped program left
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("s.sqlite"));
            {
                sql::Database db;
                QVERIFY(db.open(path));
                int commits = 0;
                struct Count {
                    int* commits;
                    int allowed;
                } count{&commits, allowed};
                sqlite3_commit_hook(
                    db.handle(),
                    [](void* p) {
                        auto* c = static_cast<Count*>(p);
                        return ++*c->commits > c->allowed ? 1 : 0; // non-zero: rolled back
                    },
                    &count);
                QCOMPARE(db.migrate(steps), allowed >= 2);
                sqlite3_commit_hook(db.handle(), nullptr, nullptr);
                left = db.version();
            }
            sql::Database again;
            QVERIFY(again.open(path));
            QVERIFY2(again.migrate(steps), qPrintable(QString::number(allowed) + u' ' + again.error()));
            QCOMPARE(again.version(), 2);
            QVERIFY(again.exec("INSERT INTO a VALUES(1); INSERT INTO b VALUES(2);"));
            QCOMPARE(left, std::min(allowed, 2));
        }
    }

    // A program of another kind holding the lock file is not named after the writer whose text
    // is left in it: the text counts only when its process holds the lock.
    void writerLockHeldByAnotherProgram()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + u'/' + QLatin1String(WriterLockName);
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("999999999 turfscan-cli import-csv\n");
        stale.close();
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        const int other = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX), 0);
        const WriterLock refused = WriterLock::acquire(dir.path(), QStringLiteral("turfscan-cli import"));
        QVERIFY(!refused.held());
        QVERIFY(refused.busy());
        const QString refusal = lockRefusal(refused);
        QVERIFY2(refusal.contains(QString::fromUtf8("別のプログラム")) && !refusal.contains(u"import-csv"), qPrintable(refusal));
        ::close(other);
        const WriterLock taken = WriterLock::acquire(dir.path(), QStringLiteral("turfscan-cli import"));
        QVERIFY(taken.held());
        QCOMPARE(modeOf(path), 0600);
    }

    // Names as the file system gives them: bytes that are not UTF-8 survive the round trip, are
    // listed, and are shown as U+FFFD; UTF-8 names are the plain text.
    void namesAsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTF-8") << QByteArray("96東京31.dat") << QString::fromUtf8("96東京31.dat");
        QTest::newRow("a lone byte") << QByteArray("9\xff.lzh") << QString::fromUtf8("9\uFFFD.lzh");
        // Each byte that cannot be decoded is shown as its own U+FFFD, so the four CP932 bytes of
        // 東京 give four marks.
        QTest::newRow("CP932") << cp932::encode(QString::fromUtf8("9東京.lzh")) << QString::fromUtf8("9\uFFFD\uFFFD\uFFFD\uFFFD.lzh");
        QTest::newRow("cut sequence") << QByteArray("9\xe6\x9d.lzh") << QString::fromUtf8("9\uFFFD\uFFFD.lzh");
        // These three bytes would spell U+DCFF, a surrogate, which UTF-8 does not allow, so they
        // count as three bad bytes.
        QTest::newRow("encoded surrogate") << QByteArray("9\xed\xb3\xbf.lzh") << QString::fromUtf8("9\uFFFD\uFFFD\uFFFD.lzh");
        // The four-byte character becomes a surrogate pair in a QString and must stay whole, while
        // the stray 0x80 after it is marked.
        QTest::newRow("beside a pair") << QByteArray("9\xf0\x9f\x90\x8e\x80.lzh") << QString::fromUtf8("9🐎\uFFFD.lzh");
    }
    void namesAsBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString name = fs::decodeName(bytes);
        QCOMPARE(fs::encodeName(name), bytes);
        QCOMPARE(fs::shownName(name), shown);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + bytes;
        QFile f;
        // The file is created through fopen with the raw bytes, so its name on disk does not
        // depend on the conversion being tested. AutoCloseHandle passes the FILE to the QFile,
        // whose close then closes it.
        QVERIFY(f.open(std::fopen(path.constData(), "w"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        f.close();
        // The .dat row does not match the pattern, so its list must be empty; the other rows must
        // come back as exactly the decoded name.
        QCOMPARE(fs::list(dir.path(), u"9*.lzh"_qs), bytes.startsWith('9') && bytes.endsWith(".lzh") ? QStringList{name} : QStringList{});
        // The decoded name must also work inside a path, reaching the same bytes on disk for both
        // the check and the removal.
        QVERIFY(fs::exists(dir.path() + u'/' + name));
        QVERIFY(fs::remove(dir.path() + u'/' + name));
    }

    void rootPaths()
    {
        QTemporaryDir dir;
        // problem() returns a message for the user, and an empty string means that the folder can
        // be used. A missing folder and a folder without lzh inside give different messages.
        QCOMPARE(root::problem(dir.path()), QString::fromUtf8("データフォルダ %1 に lzh フォルダがありません。").arg(dir.path()));
        QCOMPARE(root::problem(dir.filePath(u"nowhere"_qs)),
                 QString::fromUtf8("データフォルダ %1 がありません。--root で指定して下さい。").arg(dir.filePath(u"nowhere"_qs)));
        QVERIFY(QDir(dir.path()).mkdir(u"lzh"_qs));
        QVERIFY(root::problem(dir.path()).isEmpty());
        // The path is given without a trailing slash, but dir() ends with one, which lets the
        // callers below append names directly.
        QVERIFY(root::set(dir.path()));
        QVERIFY(root::dir().endsWith(u'/'));
        QCOMPARE(root::meeting(QString::fromUtf8("東京"), u"3"_qs), root::dir() + QString::fromUtf8("開催場/東京/3/"));
        // A relative name is placed under the root, while an absolute path comes back unchanged.
        QCOMPARE(root::resolve(u"kishu.dat"_qs), root::dir() + u"kishu.dat");
        QCOMPARE(root::resolve(u"/abs/kishu.dat"_qs), u"/abs/kishu.dat"_qs);
        // Setting the root also changes the working directory of the process, so code that runs
        // after this and uses relative paths would be affected.
        QCOMPARE(QDir::currentPath() + u'/', root::dir());
    }
};

// The guiless main creates only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"

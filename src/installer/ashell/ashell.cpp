// The installer's command library: the command words listed in ashell.h.
#include "ashell/ashell.h"

#include "codepage.h"
#include "newfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ts::installer {
namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

struct Failure {
    QString text;
};

using Result = std::optional<Failure>; // none: done

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// The command word and `count` arguments of `line`; the last argument takes the rest of the line.
std::optional<QStringList> splitCommand(QStringView line, int count, QString* why)
{
    QStringList words;
    qsizetype pos = 0;
    auto skipBlanks = [&] {
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
    };
    auto unquoted = [](QStringView w) {
        return w.size() >= 2 && w.front() == u'"' && w.back() == u'"' ? w.mid(1, w.size() - 2) : w;
    };
    for (int i = 0; i <= count; ++i) {
        skipBlanks();
        if (pos >= line.size()) {
            *why = QString::fromUtf8("引数が足りません");
            return std::nullopt;
        }
        if (i == count && i > 0) {
            QStringView rest = line.mid(pos);
            while (!rest.isEmpty() && isBlank(rest.back()))
                rest.chop(1);
            words << unquoted(rest).toString();
            break;
        }
        const qsizetype start = pos;
        if (line[pos] == u'"') {
            pos = line.indexOf(u'"', pos + 1);
            if (pos < 0) {
                *why = QString::fromUtf8("引用符が閉じていません");
                return std::nullopt;
            }
            ++pos;
        } else {
            while (pos < line.size() && !isBlank(line[pos]))
                ++pos;
        }
        words << unquoted(line.mid(start, pos - start)).toString();
    }
    return words;
}

Result makedir(const QStringList& args)
{
    if (QDir().mkpath(args[0]) && QFileInfo(args[0]).isDir())
        return {};
    return Failure{QString::fromUtf8("ディレクトリ%1を作成出来ません").arg(args[0])};
}

Result copy(const QStringList& args)
{
    const QFileInfo source(args[0]);
    QString target = args[1];
    if (!source.isFile())
        return Failure{QString::fromUtf8("ファイル%1がありません").arg(args[0])};
    if (target.endsWith(u'/') || QFileInfo(target).isDir())
        target = QDir(target).filePath(source.fileName());

    QFile in(source.filePath());
    if (!in.open(QIODevice::ReadOnly))
        return Failure{QString::fromUtf8("ファイル%1を読めません: %2").arg(args[0], in.errorString())};
    // A link or a second name at the target is replaced, never written through.
    NewFile out(target, NewFile::Existing::Replace);
    if (!out.open())
        return Failure{QString::fromUtf8("ファイル%1を作成出来ません: %2").arg(target, out.file().errorString())};
    QString why;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            return Failure{QString::fromUtf8("ファイル%1を読めません: %2").arg(args[0], in.errorString())};
        if (!out.append(block, &why))
            return Failure{QString::fromUtf8("ファイル%1に書けません: %2").arg(target, why)};
    }
    if (!out.file().setPermissions(source.permissions()))
        return Failure{QString::fromUtf8("ファイル%1に書けません: %2").arg(target, out.file().errorString())};
    if (out.commit(&why) != NewFile::Commit::Placed)
        return Failure{QString::fromUtf8("ファイル%1に書けません: %2").arg(target, why)};
    return {};
}

// Member names are decoded from CP932 into the names' encoding on disk for as long as this lives.
class Utf8Names {
public:
    Utf8Names() : m_utf8(newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(0)))
    {
        if (m_utf8)
            m_previous = uselocale(m_utf8);
    }
    ~Utf8Names()
    {
        if (m_utf8) {
            uselocale(m_previous);
            freelocale(m_utf8);
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t m_utf8;
    locale_t m_previous = locale_t(0);
};

// Where member `name` goes under `dir`; none for a name that would lead out of it.
std::optional<QString> memberTarget(const QString& dir, const QString& name)
{
    if (name.startsWith(u'/'))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..")
            return std::nullopt;
        for (QChar c : part)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return std::nullopt;
        if (part != u".")
            parts << part;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return dir + u'/' + parts.join(u'/');
}

// Makes the folders from `dir` down to `folder` (inside it) one level at a time. A level that is a
// link is not gone through, as copy replaces a link rather than write through it: whatever it
// points to stays untouched. Empty when `folder` stands, else why not.
QString makeFoldersIn(const QString& dir, const QString& folder)
{
    QString path = dir;
    for (const QString& part : folder.mid(dir.size()).split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        const QByteArray name = QFile::encodeName(path);
        struct stat st;
        if (::lstat(name.constData(), &st) != 0) {
            if (errno != ENOENT || (::mkdir(name.constData(), 0755) != 0 && errno != EEXIST))
                return QString::fromUtf8("ディレクトリ%1を作成出来ません: %2").arg(path, systemError());
            if (::lstat(name.constData(), &st) != 0)
                return QString::fromUtf8("ディレクトリ%1を作成出来ません: %2").arg(path, systemError());
        }
        if (S_ISLNK(st.st_mode))
            return QString::fromUtf8("%1はリンクです。リンクの先には展開しません").arg(path);
        if (!S_ISDIR(st.st_mode))
            return QString::fromUtf8("%1はディレクトリではありません").arg(path);
    }
    return {};
}

QString archiveError(archive* a)
{
    const char* why = archive_error_string(a);
    return why ? QString::fromUtf8(why) : QString::fromUtf8("読み込みエラー");
}

// Writes the current member to `target` inside `dir`; empty when it was placed or kept, else why not.
QString extractFile(archive* a, archive_entry* entry, const QString& dir, const QString& target)
{
    if (const QString why = makeFoldersIn(dir, QFileInfo(target).path()); !why.isEmpty())
        return why;
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
        archive_read_data_skip(a);
        return {};
    }
    NewFile out(target, NewFile::Existing::Keep);
    if (!out.open())
        return out.file().errorString();
    QString why;
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        // A CRC mismatch comes as a warning at the member's end: it is a failure all the same.
        if (r != ARCHIVE_OK)
            return archiveError(a);
        if (!out.writeAt(offset, QByteArrayView(static_cast<const char*>(block), qsizetype(size)), &why))
            return why;
    }
    // The permissions as archived, without set-id bits and without write access for others.
    if (!out.setMode((archive_entry_perm(entry) & 0775) | 0600))
        return systemError();
    if (archive_entry_mtime_is_set(entry))
        out.file().setFileTime(QDateTime::fromSecsSinceEpoch(archive_entry_mtime(entry)),
                               QFileDevice::FileModificationTime);
    return out.commit(&why) == NewFile::Commit::Failed ? why : QString();
}

Result extract(const QStringList& args)
{
    const QString& path = args[0];
    const QString dir = QDir::cleanPath(QFileInfo(args[1]).absoluteFilePath());
    if (!QFileInfo(path).isFile())
        return Failure{QString::fromUtf8("書庫%1がありません").arg(path)};
    if (!QDir().mkpath(dir))
        return Failure{QString::fromUtf8("ディレクトリ%1を作成出来ません").arg(dir)};

    Utf8Names utf8;
    archive* a = archive_read_new();
    archive_read_support_format_lha(a);
    if (archive_read_set_options(a, "lha:hdrcharset=CP932") != ARCHIVE_OK
        || archive_read_open_filename(a, QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK) {
        Failure f{QString::fromUtf8("書庫%1を開けません: %2").arg(path, archiveError(a))};
        archive_read_free(a);
        return f;
    }
    QStringList problems;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            problems << QString::fromUtf8("書庫が壊れています: %1").arg(archiveError(a));
            break;
        }
        const char* raw = archive_entry_pathname(entry);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const std::optional<QString> target = r == ARCHIVE_OK ? memberTarget(dir, name) : std::nullopt;
        QString why;
        if (!target)
            why = QString::fromUtf8("名前が不正です");
        else if (archive_entry_filetype(entry) == AE_IFDIR && !archive_entry_hardlink(entry))
            why = makeFoldersIn(dir, *target);
        else if (archive_entry_filetype(entry) == AE_IFREG && !archive_entry_hardlink(entry))
            why = extractFile(a, entry, dir, *target);
        else
            why = QString::fromUtf8("通常のファイルではありません");
        if (!why.isEmpty()) {
            problems << name + u": " + why;
            archive_read_data_skip(a);
        }
    }
    archive_read_free(a);
    if (problems.isEmpty())
        return {};
    return Failure{QString::fromUtf8("書庫%1を展開出来ません\n").arg(path) + problems.join(u'\n')};
}

// Blanks after the path as the program's own settings window writes them: 56 for "Kishu.ini",
// 50 for "Chou.ini". The program reads the first 40 characters.
constexpr int SettingsPathChars = 40;

Result setpath(const QStringList& args)
{
    const QString& file = args[0];
    bool isNumber = false;
    const int blanks = args[1].toInt(&isNumber);
    if (!isNumber || blanks < 0 || blanks > 1000)
        return Failure{QString::fromUtf8("空白の数%1が不正です").arg(args[1])};
    if (args[2].size() > SettingsPathChars)
        return Failure{QString::fromUtf8("パス%1が%2文字を超えています").arg(args[2]).arg(SettingsPathChars)};
    bool encodable = false;
    const QByteArray bytes = toCp932(args[2], &encodable) + QByteArray(blanks, ' ') + "\r\n";
    if (!encodable)
        return Failure{QString::fromUtf8("パス%1に使えない文字があります").arg(args[2])};
    if (QFileInfo(file).exists() || QFileInfo(file).isSymLink())
        return {}; // a settings file of an earlier installation stays as the user left it
    NewFile out(file, NewFile::Existing::Keep);
    QString why;
    if (!out.open())
        why = out.file().errorString();
    else if (out.append(bytes, &why) && out.commit(&why) == NewFile::Commit::TargetExists)
        why.clear();
    if (!why.isEmpty())
        return Failure{QString::fromUtf8("ファイル%1を作成出来ません: %2").arg(file, why)};
    return {};
}

struct Command {
    const char* word;
    int arguments;
    Result (*run)(const QStringList& args);
};

const Command commands[] = {
    {"makedir", 1, makedir},
    {"copy", 2, copy},
    {"extract", 2, extract},
    {"setpath", 3, setpath},
};

void fill(char* error, int size, const QString& text)
{
    if (!error || size <= 0)
        return;
    const QByteArray bytes = cutAtCharacter(toCp932(text), size - 1);
    std::memcpy(error, bytes.constData(), size_t(bytes.size()));
    error[bytes.size()] = '\0';
}

int run(const char* command, char* error, int size)
{
    fill(error, size, {});
    QByteArray bytes(command ? command : "");
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    bool decoded = false;
    const QString line = fromCp932(bytes, &decoded);
    if (!decoded) {
        fill(error, size, QString::fromUtf8("コマンドに読めない文字があります"));
        return CommandFailed;
    }
    const QString word = line.trimmed().section(u' ', 0, 0).section(u'\t', 0, 0);
    if (word.isEmpty())
        return CommandDone;
    if (word.compare(u"quit", Qt::CaseInsensitive) == 0)
        return CommandEndQuietly;
    for (const Command& c : commands) {
        if (word.compare(QLatin1String(c.word), Qt::CaseInsensitive) != 0)
            continue;
        QString why;
        const std::optional<QStringList> words = splitCommand(line, c.arguments, &why);
        if (!words) {
            fill(error, size, QString::fromUtf8("%1: %2").arg(word, why));
            return CommandFailed;
        }
        if (const Result failure = c.run(words->mid(1))) {
            fill(error, size, failure->text);
            return CommandFailed;
        }
        return CommandDone;
    }
    fill(error, size, QString::fromUtf8("%1は知らないコマンドです").arg(word));
    return CommandFailed;
}

} // namespace
} // namespace ts::installer

extern "C" int ASHELL(const char* command, char* error, int size) { return ts::installer::run(command, error, size); }

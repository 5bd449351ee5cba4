/*
 * Runs the installation step by step on an InstallContext that keeps the state between calls. The
 * settings are read first, since the expansion needs the installation directory; the first
 * runNextCommand() then writes and opens the expanded copy, and later calls take its lines in
 * turn. A line goes either to the disk prompt or to the command library, and both answers are
 * turned into a CommandOutcome. Lines stay CP932 bytes throughout and become QString only for
 * messages.
 */
#include "script.h"

#include "codepage.h"
#include "messages.h"
#include "profile.h"

#include <QDir>
#include <QFileInfo>

namespace ts::installer {
namespace {

constexpr int ScriptLineBuffer = 1024; // lines of the script and of an expanded line
constexpr int CommandLineBuffer = 256; // lines of the copy as they are run

// Passed as the fallback and compared afterwards, so a key that is absent and one that says
// "Default" look alike.
const QByteArray Missing = QByteArrayLiteral("Default");

// ASCII letters folded to capitals; every other byte, those of a two-byte character too, stays.
QByteArray asciiUpper(QByteArray text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

QString invalidInstallSection() { return QString::fromUtf8("INSTALL.INIの[Install]セクションが不正です"); }

// The text a directory word stands for; none for a word that is not one.
std::optional<QByteArray> directoryWord(const InstallContext& context, const QByteArray& word)
{
    const QByteArray upper = asciiUpper(word);
    if (upper == "WIN")
        return toCp932(context.windowsDir);
    if (upper == "SYSTEM")
        return toCp932(context.systemDir);
    if (upper == "SETUP")
        return toCp932(context.installDir);
    return std::nullopt;
}

QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The line reads "CHANGEFD proof label", but the prompt takes the label before the proof path,
// hence the swapped indexes. Repeated blanks make empty words, which are dropped, so a label
// cannot contain a blank; words after the third are ignored.
CommandOutcome changeDiskLine(const InstallContext& context, const QByteArray& line, const DiskPrompt& changeDisk)
{
    const QList<QByteArray> words = withoutLineEnd(line).split(' ');
    QList<QByteArray> nonEmpty;
    for (const QByteArray& w : words)
        if (!w.isEmpty())
            nonEmpty << w;
    // Without a proof file and a label there is no disk to ask for.
    if (nonEmpty.size() < 3) {
        tell(invalidInstallSection(), Icon::Stop);
        return CommandOutcome::Stop;
    }
    if (changeDisk(context.appName, nonEmpty[2], nonEmpty[1]))
        return CommandOutcome::Continue;
    tell(QString::fromUtf8("中断しました"), Icon::Information);
    return CommandOutcome::Stop;
}

// Hands the line over with its line end still on. A quiet end stops the run just as an error does,
// but without a message.
CommandOutcome libraryLine(const InstallContext& context, const QByteArray& line)
{
    QByteArray error;
    const int result = context.commandLibrary.run(line, &error);
    if (result == CommandDone)
        return CommandOutcome::Continue;
    // Both texts are filled in by one arg() call, so a "%2" inside the script line is not taken
    // for a placeholder.
    if (result != CommandEndQuietly)
        tell(QString::fromUtf8("コマンド%1でエラーが発生しました\n%2").arg(fromCp932(line), fromCp932(error)), Icon::Stop);
    return CommandOutcome::Stop;
}

} // namespace

// Tries the lower-case name first and then searches the directory, so "INSTALL.INI" is found on a
// case-sensitive file system. When nothing matches, the plain name is returned and opening it
// fails later. `dir` must end with a slash, as the name is simply appended.
QString scriptPath(const QString& dir)
{
    const QString name = QLatin1String(ScriptName);
    if (QFileInfo::exists(dir + name))
        return dir + name;
    for (const QString& entry : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir + entry;
    return dir + name;
}

bool readEnvironSettings(InstallContext& context)
{
    const QString path = scriptPath(context.sourceDir);
    const QByteArray appName = profileString(path, "Environ", "AppName", Missing);
    const QByteArray initDir = profileString(path, "Environ", "InitDir", Missing);
    const QByteArray freeSize = profileString(path, "Environ", "FreeSize", Missing);
    // An empty value, as in "AppName=", is not missing and passes.
    if (appName == Missing || initDir == Missing || freeSize == Missing)
        return false;
    context.appName = appName;
    context.installDir = fromCp932(initDir);
    context.freeSize = freeSize;
    return true;
}

std::optional<QByteArray> expandDirectoryWords(const InstallContext& context, const QByteArray& line)
{
    QList<QByteArray> pieces = line.split('%');
    pieces.removeAll(QByteArray());
    if (pieces.isEmpty())
        return line;
    QByteArray out = pieces.front();
    // After the split at "%", the pieces with odd indexes are the directory words: "copy a
    // %SETUP%b" gives "copy a ", "SETUP" and "b", and with /opt/ts/ as the installation directory
    // becomes "copy a /opt/ts/b". An unknown word leaves nothing in its place.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        if (i % 2 == 0)
            out += pieces[i];
        else if (const std::optional<QByteArray> dir = directoryWord(context, pieces[i]))
            out += *dir;
    }
    if (out.size() > ScriptLineBuffer - 1)
        return std::nullopt;
    return out;
}

bool expandInstallSection(const InstallContext& context)
{
    TextReader in(scriptPath(context.sourceDir));
    if (!in.open())
        return false;
    TextWriter out(context.installDir + QLatin1String(ScriptName));
    if (!out.open())
        return false;
    QByteArray line;
    for (;;) {
        const TextReader::Read r = in.next(ScriptLineBuffer, &line);
        if (r != TextReader::Read::Piece)
            return false;
        // The header must match byte for byte, letter case included, unlike the section names that
        // profileString() looks up.
        if (line == "[Install]\n")
            break;
    }
    // Copies up to the end of the file, not to the next header, so the Install section has to be
    // the last one in the script.
    for (;;) {
        const TextReader::Read r = in.next(ScriptLineBuffer, &line);
        if (r == TextReader::Read::End)
            break;
        if (r == TextReader::Read::Failed)
            return false;
        // Blank lines and comments are dropped here, so the copy holds only lines to be run.
        if (line.front() == '\n' || line.front() == '\r' || line.front() == ';')
            continue;
        const std::optional<QByteArray> expanded = expandDirectoryWords(context, line);
        if (!expanded || !out.write(*expanded))
            return false;
    }
    return out.close();
}

CommandOutcome runNextCommand(InstallContext& context, const DiskPrompt& changeDisk)
{
    if (context.expansionDue) {
        if (!expandInstallSection(context)) {
            tell(invalidInstallSection(), Icon::Stop);
            return CommandOutcome::Stop;
        }
        auto copy = std::make_unique<TextReader>(context.installDir + QLatin1String(ScriptName));
        if (!copy->open()) {
            tell(QString::fromUtf8("INSTALL.INIをオープン出来ません"), Icon::Stop);
            return CommandOutcome::Stop;
        }
        // The reader is stored and the flag cleared only when both steps have worked; the later
        // calls rely on `copy` being set. This call runs no command yet.
        context.copy = std::move(copy);
        context.expansionDue = false;
        return CommandOutcome::Continue;
    }
    QByteArray line;
    switch (context.copy->next(CommandLineBuffer, &line)) {
    case TextReader::Read::End:
        tell(QString::fromUtf8("インストールを終了しました"), Icon::Information);
        context.finished = true;
        return CommandOutcome::Finished;
    case TextReader::Read::Failed: // not the end: the rest of the script never ran
        tell(QString::fromUtf8("INSTALL.INIが読み込めないか，内容が不正です"), Icon::Stop);
        return CommandOutcome::Stop;
    case TextReader::Read::Piece:
        break;
    }
    // The word is found in any letter case and anywhere in the line, but only with a blank after
    // it; a bare "CHANGEFD" goes to the command library.
    if (asciiUpper(line).contains("CHANGEFD "))
        return changeDiskLine(context, line, changeDisk);
    return libraryLine(context, line);
}

} // namespace ts::installer

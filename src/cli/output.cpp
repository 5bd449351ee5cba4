#include "cli/output.h"

#include "platform/csvwriter.h"
#include "platform/datatree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ts::cli {

int columns(const QString& s)
{
    int w = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        w += (u < 0x1100 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
    }
    return w;
}

QString padRight(const QString& s, int width) { return s + QString(qMax(0, width - columns(s)), u' '); }
QString padLeft(const QString& s, int width) { return QString(qMax(0, width - columns(s)), u' ') + s; }

namespace {

bool isControl(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); }
bool isBlank(QChar c) { return c == u' ' || c == u'\u3000'; }

QString replaceControls(QString s, bool keepLineEnds)
{
    for (QChar& c : s)
        if (isControl(c) && !(keepLineEnds && (c == u'\n' || c == u'\t')))
            c = QChar(0xFFFD);
    return s;
}

QJsonValue unpaddedValue(const QJsonValue& v)
{
    if (v.isString())
        return unpadded(v.toString());
    if (v.isArray()) {
        QJsonArray a;
        for (const QJsonValue& item : v.toArray())
            a.append(unpaddedValue(item));
        return a;
    }
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            it.value() = unpaddedValue(it.value());
        return o;
    }
    return v;
}

int writeError = 0; // errno of the first write to stdout that failed

void write(std::FILE* stream, const QString& text)
{
    const QByteArray b = (replaceControls(fs::shownName(text), true) + u'\n').toUtf8();
    if (std::fwrite(b.constData(), 1, std::size_t(b.size()), stream) != std::size_t(b.size()) && stream == stdout
        && writeError == 0)
        writeError = errno ? errno : EIO;
}

} // namespace

QString shown(const QString& s) { return replaceControls(s, false); }

QString unpadded(const QString& s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

QString csvText(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d == std::floor(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    if (!value.isString())
        return {};
    return cell(value.toString());
}

QString csvCell(const QJsonValue& value) { return csv::quoted(csvText(value)); }

void outCsv(const QStringList& cells, csv::Style style, bool first)
{
    const QString text = csv::line(cells, style);
    out(first && style == csv::Style::Spreadsheet ? QChar(0xfeff) + text : text); // the mark as a character: fromUtf8 drops it
}

QString jsonText(const QJsonValue& value)
{
    const QJsonValue v = unpaddedValue(value);
    const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    // The writer escapes C0; DEL and C1 are legal in a JSON string as they are, but not on a terminal.
    const QString text = QString::fromUtf8(doc.toJson(QJsonDocument::Indented)).trimmed();
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c) && c != u'\n')
            escaped += u"\\u%1"_s.arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            escaped += c;
    }
    return escaped;
}

void out(const QString& text) { write(stdout, text); }
void err(const QString& text)
{
    // With both streams in one file, what is on its way to standard output goes first.
    std::fflush(stdout);
    write(stderr, text);
}

void guardStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", O_RDONLY); // takes the lowest free descriptor: this one
}

bool finishOutput()
{
    if (std::fflush(stdout) != 0 && writeError == 0)
        writeError = errno ? errno : EIO;
    if (writeError == 0 && std::ferror(stdout))
        writeError = EIO;
    if (writeError == 0)
        return true;
    err(u"turfscan-cli: cannot write to standard output: " + QString::fromLocal8Bit(std::strerror(writeError)));
    return false;
}

} // namespace ts::cli

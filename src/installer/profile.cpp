/*
 * Looks a value up by reading the whole file and walking its lines once, with no index or cache
 * between calls. The lines, names and values are views into the bytes read, and only the value
 * found is copied out. The first matching key wins, and a section that appears twice is searched
 * in both places.
 */
#include "profile.h"

#include "codepage.h"

#include <QFile>
#include <QList>

#include <optional>

namespace ts::installer {
namespace {

// The carriage return counts as a blank because lines are split at the line feed only.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

QByteArrayView trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[name]" line, found character by character: a second byte of a two-byte
// character may look like a bracket.
std::optional<QByteArrayView> sectionName(QByteArrayView line)
{
    if (line.isEmpty() || line.front() != '[')
        return std::nullopt;
    for (qsizetype i = 1; i < line.size(); ++i) {
        if (line[i] == ']')
            return trimmed(line.sliced(1, i - 1));
        // The CP932 character "ゾ" is the bytes 83 5D, and 5D alone is "]"; skipping the byte after
        // a lead byte keeps it from ending the name.
        if (isLeadByte(static_cast<unsigned char>(line[i])))
            ++i;
    }
    return std::nullopt;
}

// Takes off one matching pair only; a lone quote or two different ones stay.
QByteArrayView unquoted(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

} // namespace

QByteArray profileString(const QString& path, QByteArrayView section, QByteArrayView key,
                         const QByteArray& fallback, qsizetype maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    const QByteArray text = file.readAll();
    bool inSection = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArrayView line = trimmed(raw);
        if (line.isEmpty() || line.front() == ';')
            continue;
        if (const std::optional<QByteArrayView> name = sectionName(line)) {
            inSection = equalsIgnoringAsciiCase(*name, section);
            continue;
        }
        // A plain byte search will do here, since "=" is never the second byte of a CP932
        // character.
        const qsizetype eq = line.indexOf('=');
        if (!inSection || eq < 0 || !equalsIgnoringAsciiCase(trimmed(line.first(eq)), key))
            continue;
        // The quotes go before the cut, so they do not count towards maxBytes. An empty value is
        // returned as empty, not as the fallback.
        return cutAtCharacter(unquoted(trimmed(line.sliced(eq + 1))).toByteArray(), maxBytes);
    }
    return fallback;
}

} // namespace ts::installer

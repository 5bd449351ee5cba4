#include "datastore/settingsfile.h"

#include "platform/cp932.h"
#include "platform/datatree.h"
#include "platform/recordfile.h"

namespace ts::settings {

std::optional<QString> readField(const QString& iniPath)
{
    RecordFile f;
    if (!f.open(iniPath))
        return std::nullopt;
    QByteArray bytes = f.bytes(1, 2 * PathChars).toByteArray();
    // A settings file written by hand may be shorter than the padded line.
    const qsizetype eol = bytes.indexOf('\n');
    if (eol >= 0)
        bytes.truncate(eol > 0 && bytes[eol - 1] == '\r' ? eol - 1 : eol);
    bytes.truncate(cp932::byteSpan(bytes, PathChars));
    return cp932::decode(bytes);
}

std::optional<QString> readPath(const QString& iniPath)
{
    auto field = readField(iniPath);
    if (!field)
        return std::nullopt;
    QString path = *field;
    while (path.endsWith(u' '))
        path.chop(1);
    return root::resolve(path);
}

QByteArray encoded(const QString& text, int padding) { return cp932::encode(text) + QByteArray(padding, ' ') + "\r\n"; }

bool write(const QString& iniPath, const QString& text, int padding, QString* error)
{
    return fs::writeAtomically(iniPath, encoded(text, padding), error);
}

} // namespace ts::settings

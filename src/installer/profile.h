#pragma once
// A reader of profile files ("[section]" headers, "key=value" lines) as the system's profile-string
// service reads them: section and key names are found without regard to the case of their ASCII
// letters, wherever the section stands in the file; blanks around names and values are dropped, and
// so are quotes around a whole value. Values are the file's bytes (CP932).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ts::installer {

// The value of `key` in `section` of the file at `path`, at most `maxBytes` bytes (cut before a
// character that would not fit); `fallback` when the file, the section or the key is missing.
QByteArray profileString(const QString& path, QByteArrayView section, QByteArrayView key,
                         const QByteArray& fallback, qsizetype maxBytes = 255);

} // namespace ts::installer

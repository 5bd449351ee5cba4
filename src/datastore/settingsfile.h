#pragma once
// "Kishu.ini" and "Chou.ini": the first 40 characters of the file are the path of the jockey or
// trainer file, padded with blanks.
#include <QString>

#include <optional>

namespace ts::settings {

inline constexpr int PathChars = 40;
inline constexpr int KishuPadding = 56;
inline constexpr int ChouPadding = 50;

// The first 40 characters of the first line, unchanged (trailing blanks kept); none when the file
// cannot be read.
std::optional<QString> readField(const QString& iniPath);
// The path the field names: trailing blanks removed, taken from the data root when relative.
std::optional<QString> readPath(const QString& iniPath);
// One line: the text, `padding` blanks, CR LF, in CP932.
QByteArray encoded(const QString& text, int padding);
// Writes that line through a temporary file (fs::writeAtomically); *error gets the reason of a failure.
bool write(const QString& iniPath, const QString& text, int padding, QString* error = nullptr);

} // namespace ts::settings

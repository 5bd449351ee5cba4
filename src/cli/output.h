#pragma once
// What turfscan-cli prints. Texts read from downloaded files may hold control characters and are
// padded to the width of their fields; every command shows them through these helpers, so that the
// table, the CSV and the JSON forms agree and nothing reaches the terminal that could drive it.
#include "platform/csvwriter.h"

#include <QJsonValue>
#include <QString>

namespace ts::cli {

// Columns a text takes in a terminal: half-width forms and ASCII one, everything else two.
int columns(const QString& s);
QString padRight(const QString& s, int width);
QString padLeft(const QString& s, int width);

// Every control character (C0 with NUL, DEL, C1) replaced by U+FFFD, the mark the CP932 decoder
// gives a byte it cannot read.
QString shown(const QString& s);
// Without the blanks of either width (U+0020, U+3000) that pad a fixed-width field at both ends.
QString unpadded(const QString& s);
// A text of the data as a cell of the text table: unpadded and shown.
inline QString cell(const QString& s) { return shown(unpadded(s)); }

// One CSV cell: a number as it is, a text as a cell of the table, quoted as csv::quoted() does.
QString csvCell(const QJsonValue& value);
// The same unquoted, for csv::line().
QString csvText(const QJsonValue& value);
// Prints one CSV line of `cells` in `style`; the first line of the spreadsheet style begins with the
// byte order mark.
void outCsv(const QStringList& cells, csv::Style style, bool first);
// An object or array as indented JSON (UTF-8 when written), every string in it unpadded. Control
// characters stay in the strings, written as escapes.
QString jsonText(const QJsonValue& value);

// Writes with a line end: `out` to stdout, `err` to stderr, as UTF-8. Control characters other than
// the line end and the tab are replaced as by shown(), whatever the text is made of.
void out(const QString& text);
void err(const QString& text);

// Before anything else runs: a standard stream the program was started without is taken by
// /dev/null opened for reading only, so no file opened later becomes stdout by chance, and writes
// to it fail as writes to a closed stream should.
void guardStandardStreams();
// Flushes stdout. False, with the reason on stderr, when anything written to it was lost.
bool finishOutput();

} // namespace ts::cli

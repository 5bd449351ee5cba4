#pragma once
// Writing CSV as RFC 4180 has it: cells apart by commas, lines ended by CR LF, a cell quoted when it
// holds a comma, a quote, a line break or a blank at either end (which a reader would otherwise
// trim), its quotes doubled. Files are UTF-8, without a byte order mark but in the spreadsheet style.
#include "platform/datatree.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ts::csv {

// Exact: the cells as they are, for programs that read them back (the default everywhere).
// Spreadsheet: for a file a spreadsheet opens, cells guarded as spreadsheetCell() does and the
// file begun with the UTF-8 byte order mark (Bom).
enum class Style { Exact, Spreadsheet };
inline const char* const Bom = "\xEF\xBB\xBF";

// One cell, quoted when it must be.
QString quoted(const QString& cell);
// The cells of one line, each quoted when it must be (and guarded in the spreadsheet style),
// without the line end.
QString line(const QStringList& cells, Style style = Style::Exact);

// For a file meant for a spreadsheet: a cell a spreadsheet would take as a formula (one starting
// with = + - @, a tab or a carriage return, and not a plain number such as -1900) gets a leading
// apostrophe, so that a name from a downloaded file cannot run as one; then quoted as above.
QString spreadsheetCell(const QString& cell);
// Lines of such cells as a spreadsheet on a Japanese desktop reads them: UTF-8 with a byte order
// mark, each line ended by CR LF.
QByteArray spreadsheetBytes(const std::vector<QStringList>& rows);

// Streams lines into a file that replaces `path` only when commit() succeeds (fs::ReplacingFile):
// an export cut short or on a full disk leaves the earlier file, or none, never half a file.
class Writer {
public:
    explicit Writer(const QString& path, Style style = Style::Exact) : m_file(path), m_style(style) {}
    bool open() { return m_file.open() && (m_style == Style::Exact || m_file.write(Bom)); }
    void row(const QStringList& cells);
    // Makes the file; false, with the reason in error(), when anything written was lost.
    bool commit() { return m_file.commit(); }
    QString error() const { return m_file.error(); }
    QString path() const { return m_file.path(); }

private:
    fs::ReplacingFile m_file;
    Style m_style;
};

} // namespace ts::csv

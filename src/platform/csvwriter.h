#pragma once
// Writing CSV as RFC 4180 has it: cells apart by commas, lines ended by CR LF, a cell quoted when it
// holds a comma, a quote, a line break or a blank at either end (which a reader would otherwise
// trim), its quotes doubled. Files are UTF-8 without a byte order mark.
#include <QSaveFile>
#include <QString>
#include <QStringList>

namespace ts::csv {

// One cell, quoted when it must be.
QString quoted(const QString& cell);
// The cells of one line, each quoted when it must be, without the line end.
QString line(const QStringList& cells);

// Streams lines into a file that replaces `path` only when commit() succeeds: an export cut short
// leaves the earlier file, or none, never half a file.
class Writer {
public:
    explicit Writer(const QString& path);
    bool open();
    void row(const QStringList& cells);
    // Makes the file; false, with the reason in error(), when anything written was lost.
    bool commit();
    QString error() const { return m_file.errorString(); }
    QString path() const { return m_file.fileName(); }

private:
    QSaveFile m_file;
};

} // namespace ts::csv

#pragma once
// Reads CSV rows from one input in one pass, from its first byte to its last: a file, a pipe or
// FIFO, "-" for standard input, or bytes already in memory. Nothing is read twice, so the header
// row read for recognition is followed by the data rows of the same reading. The separator (comma,
// tab or semicolon) is the one the header row uses most; libcsv splits the bytes, and each row is
// decoded in the input's encoding, found from the byte order mark or the first row that is not
// plain ASCII (UTF-8 when it decodes as such, else CP932). A row that the encoding does not decode,
// and an input that cannot be read to its end, stop the reading with a message naming it.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

struct csv_parser;

namespace ts::csvin {

enum class Encoding { Undecided, Utf8, Utf8Bom, Cp932 };

struct Row {
    qint64 line = 0; // 1-based line where the row starts
    QStringList cells;
};

// A row as split and checked, before its cells are decoded: their bytes one after the other and
// where each cell ends. Decoding needs nothing of the reader, so it may happen on another thread.
struct RawRow {
    qint64 line = 0;
    QByteArray bytes;
    std::vector<qsizetype> ends;
    bool ascii = true;
    bool utf8 = false; // how the cells decode when the row is not plain ASCII
    void decode(Row* row) const;
};

// The name an input is shown by in messages: the file's name, "-" for standard input.
QString shownInput(const QString& path);
// Reads a small input (a column map) whole, in one pass, as CsvReader reads; at most `limit` bytes.
bool readWhole(const QString& path, QByteArray* bytes, QString* error, qint64 limit = 1 << 20);

class CsvReader {
public:
    CsvReader();
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // Opens `path` ("-": standard input) for the one reading; false with error() set when it
    // cannot be opened or is no file to read (a folder).
    bool open(const QString& path);
    // Reads `bytes` instead; `name` names them in messages.
    void setBytes(const QByteArray& bytes, const QString& name);
    // The next row with at least one cell; false at the end or on a failure (error() then says).
    bool next(Row* row);
    // The same row split and checked, its cells to be decoded by the caller. What `row` held is
    // kept for rows to come: a caller that hands the same rows back reads without allocating.
    bool nextRaw(RawRow* row);
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    char separator() const { return m_separator; }
    // Bytes of the input when known beforehand (a file, bytes in memory; 0 for a pipe), and read.
    qint64 size() const { return m_size; }
    qint64 position() const { return m_position; }

private:
    static void onField(void* data, size_t len, void* self);
    static void onRow(int c, void* self);
    bool readChunk(QByteArray* chunk);
    bool fill();
    bool check(RawRow& raw);

    int m_fd = -1;
    QByteArray m_bytes; // the input when given in memory
    QString m_name;
    std::unique_ptr<csv_parser> m_parser;
    std::deque<RawRow> m_ready;
    std::vector<RawRow> m_spare; // rows handed back, their room to be filled again
    RawRow m_current{1, {}, {}, true, false};
    qint64 m_line = 1;
    qint64 m_size = 0, m_position = 0;
    bool m_atEnd = false;
    char m_separator = 0; // found from the first chunk
    Encoding m_encoding = Encoding::Undecided;
    QString m_error;
};

} // namespace ts::csvin

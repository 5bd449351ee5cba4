#pragma once
// Reads a CSV file row by row without holding it: libcsv splits the bytes, each row is decoded in
// the file's encoding, found from the byte order mark or the first row that is not plain ASCII
// (UTF-8 when it decodes as such, else CP932). A row that the encoding does not decode stops the
// reading with a message naming its line.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

struct csv_parser;

namespace ts::csvin {

enum class Encoding { Undecided, Utf8, Utf8Bom, Cp932 };

struct Row {
    qint64 line = 0; // 1-based line where the row starts
    QStringList cells;
};

class CsvReader {
public:
    CsvReader();
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    bool open(const QString& path);
    // The next row with at least one cell; false at the end or on a failure (error() then says).
    bool next(Row* row);
    QString error() const { return m_error; }
    qint64 size() const { return m_size; }
    qint64 position() const { return m_position; }

private:
    struct Raw {
        qint64 line;
        std::vector<QByteArray> cells;
        bool ascii;
    };
    static void onField(void* data, size_t len, void* self);
    static void onRow(int c, void* self);
    bool fill();
    bool decode(Raw& raw, Row* row);

    QFile m_file;
    std::unique_ptr<csv_parser> m_parser;
    std::deque<Raw> m_ready;
    Raw m_current{1, {}, true};
    qint64 m_line = 1;
    qint64 m_size = 0, m_position = 0;
    bool m_atEnd = false;
    bool m_first = true;
    Encoding m_encoding = Encoding::Undecided;
    QString m_error;
};

} // namespace ts::csvin

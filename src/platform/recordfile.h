#pragma once
// Read-only access to a fixed-width CP932 data file by 1-based byte position, the way every reader
// of the data tree addresses its fields.
#include <QByteArray>
#include <QString>

#include <optional>

namespace ts {

// One field of a record layout: 1-based position (or 0-based offset inside a sub-entry), width in
// characters as read, and the bytes the field spans in the record (2 x chars for full-width text).
struct Field {
    int pos;
    int chars;
    int bytes;
};
constexpr Field digits(int pos, int width) { return Field{pos, width, width}; }
constexpr Field text(int pos, int chars, int bytes) { return Field{pos, chars, bytes}; }

// Leading blanks allowed, then decimal digits only; anything else is no number. Inline: a number
// returned across a call goes through memory, which costs more than the parsing.
inline std::optional<int> parseNumber(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && bytes[i] == ' ')
        ++i;
    if (i == bytes.size())
        return std::nullopt;
    long long value = 0;
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 999'999'999)
            return std::nullopt;
    }
    return static_cast<int>(value);
}

// The CP932 bytes of a field as text. One to four ASCII digits, most of what is read, are shared
// from a table and take no allocation.
QString fieldText(QByteArrayView bytes);

class RecordFile {
public:
    // Larger than any data file of the tree or its reference files could be; such a file is not
    // opened.
    static constexpr qint64 MaxSize = 64LL * 1024 * 1024;

    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // Only a regular file opens; a FIFO, a directory, a device, a name with a NUL or a missing file
    // is not found. The contents are taken whole when the file is opened, so a file another program
    // cuts short or rewrites meanwhile changes nothing that is read.
    bool open(const QString& path);
    // Only the first `bytes` bytes of the file (all of a shorter one), for a reader that needs no
    // more; the file opens as open() opens it.
    bool openStart(const QString& path, qint64 bytes);
    void close();
    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }
    qint64 size() const { return m_data.size(); }

    // True when positioning at `pos` (1-based) leaves no byte to read: the end-of-file test.
    bool eofAt(qint64 pos) const { return !m_open || pos < 1 || pos > size(); }

    // The bytes of `chars` characters from `pos`; a lead byte takes its trail byte with it. A read that
    // runs past the end returns what is there and sets *truncated.
    QByteArray read(qint64 pos, int chars, bool* truncated = nullptr) const;
    // The bytes from `pos` to `pos + count - 1`, clipped at the end of the file.
    QByteArrayView bytes(qint64 pos, qint64 count) const;

    QString text(qint64 pos, int chars) const;
    // Parses the field; a field cut by the end of the file is no number.
    std::optional<int> number(qint64 pos, int chars) const;

    QString text(const Field& f, qint64 base = 0) const { return text(base + f.pos, f.chars); }
    QByteArray raw(const Field& f, qint64 base = 0) const { return read(base + f.pos, f.chars); }
    std::optional<int> number(const Field& f, qint64 base = 0) const { return number(base + f.pos, f.chars); }

private:
    // The bytes of `chars` characters from `pos` as read() takes them, without a copy.
    QByteArrayView span(qint64 pos, int chars, bool* truncated) const;

    QByteArray m_data;
    bool m_open = false;
    QString m_path;
};

} // namespace ts

#pragma once
// The script's files in text mode: CR LF is read as LF, and LF is written as CR LF. Lines are read
// in pieces that fit a buffer of a given size, as a line reader with a fixed buffer does: at most
// size - 1 bytes, up to and including the LF.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace ts::installer {

class TextReader {
public:
    explicit TextReader(const QString& path) : m_file(path) {}
    bool open() { return m_file.open(QIODevice::ReadOnly); }

    enum class Read { Piece, End, Failed };
    Read next(int bufferSize, QByteArray* piece);

private:
    QFile m_file;
};

class TextWriter {
public:
    explicit TextWriter(const QString& path) : m_file(path) {}
    // Creates the file, emptying one that exists.
    bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    bool write(const QByteArray& text);
    bool close();

private:
    QFile m_file;
};

} // namespace ts::installer

#pragma once
// The script's files in text mode: CR LF is read as LF, a DOS end-of-file byte (0x1A) ends the
// text, and LF is written as CR LF. Lines are read in pieces that fit a buffer of a given size, as
// a line reader with a fixed buffer does: at most size - 1 bytes, up to and including the LF.
#include "newfile.h"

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
    bool m_ended = false;
};

// A new file that takes the place of whatever lies at `path` once it is closed.
class TextWriter {
public:
    explicit TextWriter(const QString& path) : m_file(path, NewFile::Existing::Replace) {}
    bool open() { return m_file.open(); }
    bool write(const QByteArray& text);
    bool close();

private:
    NewFile m_file;
};

} // namespace ts::installer

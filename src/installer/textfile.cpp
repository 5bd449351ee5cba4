#include "textfile.h"

namespace ts::installer {

TextReader::Read TextReader::next(int bufferSize, QByteArray* piece)
{
    piece->clear();
    char c = 0;
    while (piece->size() < bufferSize - 1 && m_file.getChar(&c)) {
        if (c == '\r') {
            char following = 0;
            if (m_file.peek(&following, 1) == 1 && following == '\n') {
                m_file.getChar(&c);
            }
        }
        piece->append(c);
        if (c == '\n')
            break;
    }
    if (m_file.error() != QFileDevice::NoError)
        return Read::Failed;
    return piece->isEmpty() ? Read::End : Read::Piece;
}

bool TextWriter::write(const QByteArray& text)
{
    QByteArray bytes = text;
    bytes.replace("\n", "\r\n");
    return m_file.write(bytes) == bytes.size();
}

bool TextWriter::close()
{
    const bool flushed = m_file.flush();
    m_file.close();
    return flushed && m_file.error() == QFileDevice::NoError;
}

} // namespace ts::installer

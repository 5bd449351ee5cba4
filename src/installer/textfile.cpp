#include "textfile.h"

namespace ts::installer {
namespace {

constexpr char DosEndOfFile = 0x1A;

} // namespace

TextReader::Read TextReader::next(int bufferSize, QByteArray* piece)
{
    piece->clear();
    char c = 0;
    while (!m_ended && piece->size() < bufferSize - 1 && m_file.getChar(&c)) {
        // Not the second byte of a two-byte character: those start at 0x40.
        if (c == DosEndOfFile) {
            m_ended = true;
            break;
        }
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
    QString why;
    return m_file.append(bytes, &why);
}

bool TextWriter::close()
{
    QString why;
    return m_file.commit(&why) == NewFile::Commit::Placed;
}

} // namespace ts::installer

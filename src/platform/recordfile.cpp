#include "platform/recordfile.h"

#include "platform/cp932.h"

namespace ts {

std::optional<int> parseNumber(QByteArrayView bytes)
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

RecordFile::~RecordFile() { close(); }

bool RecordFile::open(const QString& path)
{
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_size = m_file.size();
    // The data files are read in small fields many times over; mapping them keeps each read a copy
    // from the page cache instead of a system call.
    if (m_size > 0) {
        m_data = m_file.map(0, m_size);
        if (!m_data) {
            m_file.close();
            m_size = 0;
            return false;
        }
    }
    m_path = path;
    m_open = true;
    return true;
}

void RecordFile::close()
{
    if (m_data)
        m_file.unmap(const_cast<uchar*>(m_data));
    m_data = nullptr;
    if (m_file.isOpen())
        m_file.close();
    m_size = 0;
    m_open = false;
    m_path.clear();
}

QByteArrayView RecordFile::bytes(qint64 pos, qint64 count) const
{
    if (eofAt(pos) || count <= 0)
        return {};
    const qint64 avail = m_size - (pos - 1);
    return QByteArrayView(reinterpret_cast<const char*>(m_data) + (pos - 1), std::min(count, avail));
}

QByteArrayView RecordFile::span(qint64 pos, int chars, bool* truncated) const
{
    const QByteArrayView all = bytes(pos, chars > 0 ? 2LL * chars : 0);
    qsizetype i = 0;
    int c = 0;
    bool cut = false;
    while (c < chars) {
        if (i >= all.size()) {
            cut = true;
            break;
        }
        const bool lead = cp932::isLeadByte(static_cast<unsigned char>(all[i]));
        if (lead && i + 1 >= all.size()) { // a lead byte without its trail byte at the end of the file
            ++i;
            cut = true;
            break;
        }
        i += lead ? 2 : 1;
        ++c;
    }
    if (truncated)
        *truncated = cut;
    return all.first(i);
}

QByteArray RecordFile::read(qint64 pos, int chars, bool* truncated) const
{
    return span(pos, chars, truncated).toByteArray();
}

QString RecordFile::text(qint64 pos, int chars) const { return cp932::decode(span(pos, chars, nullptr)); }

std::optional<int> RecordFile::number(qint64 pos, int chars) const
{
    // Parsed in place: numbers are read far more often than anything else.
    bool truncated = false;
    const QByteArrayView b = span(pos, chars, &truncated);
    if (truncated)
        return std::nullopt;
    return parseNumber(b);
}

} // namespace ts

#include "platform/recordfile.h"

#include "platform/cp932.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ts {

namespace {

// Every text of one to four digits, each width after the other.
struct DigitTexts {
    static constexpr int MaxWidth = 4;
    static constexpr int start[MaxWidth + 1] = {0, 0, 10, 10 + 2 * 100, 10 + 2 * 100 + 3 * 1000};
    char16_t chars[10 + 2 * 100 + 3 * 1000 + 4 * 10000] = {};
    constexpr DigitTexts()
    {
        for (int width = 1, count = 10; width <= MaxWidth; ++width, count *= 10)
            for (int n = 0; n < count; ++n)
                for (int k = width - 1, v = n; k >= 0; --k, v /= 10)
                    chars[start[width] + n * width + k] = char16_t(u'0' + v % 10);
    }
};
constexpr DigitTexts digitTexts;

} // namespace

QString fieldText(QByteArrayView bytes)
{
    const auto width = int(bytes.size());
    if (width < 1 || width > DigitTexts::MaxWidth)
        return cp932::decode(bytes);
    int n = 0;
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return cp932::decode(bytes);
        n = n * 10 + (c - '0');
    }
    const char16_t* text = digitTexts.chars + DigitTexts::start[width] + n * width;
    return QString::fromRawData(reinterpret_cast<const QChar*>(text), width);
}

namespace {
// The contents of the regular file at `path`, whole or its first `limit` bytes. The type is tested
// before the file is opened, so that no device is opened at all, and again on the open file, which
// is what counts: opening does not wait (a FIFO put there meanwhile would block a plain open until
// someone writes to it).
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit = RecordFile::MaxSize)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (name.isEmpty() || name.contains('\0') || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= RecordFile::MaxSize) {
        // Read to the end rather than to the size seen: the file may change while it is read. A
        // regular file reads short only at its end, so a read that leaves room is the last.
        QByteArray bytes(qsizetype(std::min<qint64>(st.st_size, limit)) + 1, Qt::Uninitialized);
        qsizetype got = 0;
        for (;;) {
            if (got == bytes.size()) {
                if (bytes.size() > limit) {
                    if (limit < RecordFile::MaxSize) { // the start asked for is there
                        bytes.truncate(qsizetype(limit));
                        out = std::move(bytes);
                    }
                    break;
                }
                bytes.resize(std::min<qsizetype>(2 * bytes.size(), qsizetype(limit) + 1));
            }
            const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            got += n;
            if (got < bytes.size()) {
                bytes.truncate(got);
                out = std::move(bytes);
                break;
            }
        }
    }
    ::close(fd);
    return out;
}
} // namespace

RecordFile::~RecordFile() { close(); }

bool RecordFile::open(const QString& path)
{
    close();
    auto contents = readRegularFile(path);
    if (!contents)
        return false;
    m_data = std::move(*contents);
    m_path = path;
    m_open = true;
    return true;
}

bool RecordFile::openStart(const QString& path, qint64 bytes)
{
    close();
    auto contents = readRegularFile(path, std::clamp<qint64>(bytes, 0, MaxSize - 1));
    if (!contents)
        return false;
    m_data = std::move(*contents);
    m_path = path;
    m_open = true;
    return true;
}

void RecordFile::close()
{
    m_data.clear();
    m_open = false;
    m_path.clear();
}

QByteArrayView RecordFile::bytes(qint64 pos, qint64 count) const
{
    if (eofAt(pos) || count <= 0)
        return {};
    const qint64 avail = size() - (pos - 1);
    return QByteArrayView(m_data.constData() + (pos - 1), std::min(count, avail));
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

QString RecordFile::text(qint64 pos, int chars) const { return fieldText(span(pos, chars, nullptr)); }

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

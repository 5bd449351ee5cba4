#include "csv/in/csvreader.h"

#include "platform/cp932.h"
#include "platform/datatree.h"

#include <QFileInfo>

#include <csv.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ts::csvin {

namespace {

constexpr qint64 ChunkSize = 1 << 20;

bool isAscii(QByteArrayView b)
{
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool validUtf8(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const auto* end = p + b.size();
    while (p < end) {
        const unsigned char c = *p;
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || (c & 0xFE) == 0xC0 || end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += extra + 1;
    }
    return true;
}

// CP932 decodes every byte it knows; what it does not becomes U+FFFD.
// Two bytes of A1–FE each, and no CP932 lead byte of the lower range: the pages of the site itself.
bool looksEucJp(const QByteArray& b)
{
    bool any = false;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c < 0x80)
            continue;
        if (c == 0x8E && i + 1 < b.size()) { // half-width kana
            ++i;
            continue;
        }
        if (c < 0xA1 || c > 0xFE || i + 1 >= b.size())
            return false;
        const auto d = static_cast<unsigned char>(b[i + 1]);
        if (d < 0xA1 || d > 0xFE)
            return false;
        ++i;
        any = true;
    }
    return any;
}

// The separator of the header row: the one of comma, tab and semicolon it holds most of outside
// quotes (a comma when it holds none).
char separatorOf(QByteArrayView bytes)
{
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    for (char c : bytes) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted)
            counts[0] += c == ',', counts[1] += c == '\t', counts[2] += c == ';';
    }
    const char seps[] = {',', '\t', ';'};
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best])
            best = i;
    return seps[best];
}

// Blanks around unquoted cells are not part of them; in a tab-separated input only spaces are.
int isSpace(unsigned char c) { return c == ' ' || c == '\t'; }
int isSpaceOnly(unsigned char c) { return c == ' '; }

} // namespace

QString shownInput(const QString& path) { return path == u"-" ? path : QFileInfo(path).fileName(); }

CsvReader::CsvReader() : m_parser(std::make_unique<csv_parser>())
{
    csv_init(m_parser.get(), CSV_REPALL_NL);
}

CsvReader::~CsvReader()
{
    csv_free(m_parser.get());
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// Opens an input for reading (by the bytes of its name, so that a name that is not UTF-8 opens the
// file it names); -1 with *error set when it cannot be opened or is a folder.
int openInput(const QString& path, QString* error, qint64* size)
{
    int fd = -1;
    if (path == u"-") {
        fd = ::dup(STDIN_FILENO);
    } else {
        do
            fd = ::open(fs::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
    }
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = fd < 0 || !S_ISDIR(st.st_mode) ? errno : EISDIR;
        if (fd >= 0)
            ::close(fd);
        *error = u"%1 を開けません (%2)"_s.arg(fs::shownName(path), QString::fromLocal8Bit(std::strerror(err)));
        return -1;
    }
    *size = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    return fd;
}

// Reads from `fd` until `chunk` is full or the input ends (a pipe gives what its writer has
// written so far); false on a failure.
bool readFull(int fd, QByteArray* chunk, int* err)
{
    qsizetype got = 0;
    while (got < chunk->size()) {
        const ssize_t n = ::read(fd, chunk->data() + got, size_t(chunk->size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *err = errno;
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    chunk->resize(got);
    return true;
}

} // namespace

bool readWhole(const QString& path, QByteArray* bytes, QString* error, qint64 limit)
{
    qint64 size = 0;
    const int fd = openInput(path, error, &size);
    if (fd < 0)
        return false;
    bytes->resize(limit + 1);
    int err = 0;
    const bool ok = readFull(fd, bytes, &err);
    ::close(fd);
    if (!ok || bytes->size() > limit) {
        *error = u"%1 を読めません (%2)"_s.arg(shownInput(path), ok ? u"大きすぎます"_s : QString::fromLocal8Bit(std::strerror(err)));
        return false;
    }
    return true;
}

bool CsvReader::open(const QString& path)
{
    m_name = shownInput(path);
    m_fd = openInput(path, &m_error, &m_size);
    return m_fd >= 0;
}

void CsvReader::setBytes(const QByteArray& bytes, const QString& name)
{
    m_bytes = bytes;
    m_name = name;
    m_size = bytes.size();
}

void CsvReader::onField(void* data, size_t len, void* self)
{
    auto* r = static_cast<CsvReader*>(self);
    const QByteArrayView cell(static_cast<const char*>(data), qsizetype(len));
    r->m_line += cell.count('\n'); // a quoted cell may hold line ends
    if (r->m_current.ascii && !isAscii(cell))
        r->m_current.ascii = false;
    QByteArray& bytes = r->m_current.bytes;
    if (!cell.isEmpty()) {
        const qsizetype at = bytes.size();
        bytes.resize(at + cell.size()); // within the room reserved for the row, mostly
        std::memcpy(bytes.data() + at, cell.data(), std::size_t(cell.size()));
    }
    r->m_current.ends.push_back(bytes.size());
}

void CsvReader::onRow(int c, void* self)
{
    auto* r = static_cast<CsvReader*>(self);
    if (!r->m_current.ends.empty())
        r->m_ready.push_back(std::move(r->m_current));
    // With CSV_REPALL_NL every line feed outside a record is reported: CR LF ends one row once.
    if (c == '\n')
        ++r->m_line;
    // The next row is most likely the size of this one: room for it at once, not cell by cell,
    // in a row handed back where there is one.
    const qsizetype bytes = r->m_ready.empty() ? 0 : r->m_ready.back().bytes.size();
    const std::size_t cells = r->m_ready.empty() ? 0 : r->m_ready.back().ends.size();
    if (r->m_spare.empty()) {
        r->m_current = RawRow{};
    } else {
        r->m_current = std::move(r->m_spare.back());
        r->m_spare.pop_back();
        r->m_current.bytes.resize(0); // keeps its room
        r->m_current.ends.clear();
    }
    r->m_current.line = r->m_line;
    r->m_current.ascii = true;
    r->m_current.utf8 = false;
    r->m_current.bytes.reserve(bytes + bytes / 4);
    r->m_current.ends.reserve(cells);
}

// The next piece of the input, empty at its end; false when reading fails (the input is then
// refused: what was read of it is not all of it).
bool CsvReader::readChunk(QByteArray* chunk)
{
    if (m_fd < 0) {
        *chunk = m_bytes.sliced(m_position, std::min<qint64>(ChunkSize, m_bytes.size() - m_position));
        return true;
    }
    chunk->resize(ChunkSize);
    int err = 0;
    if (!readFull(m_fd, chunk, &err)) {
        m_error = u"%1 を最後まで読めません (%2)。何も取り込んでいません"_s.arg(m_name, QString::fromLocal8Bit(std::strerror(err)));
        return false;
    }
    return true;
}

bool CsvReader::fill()
{
    if (m_atEnd)
        return false;
    QByteArray chunk;
    if (!readChunk(&chunk))
        return false;
    if (chunk.isEmpty()) {
        csv_fini(m_parser.get(), onField, onRow, this);
        m_atEnd = true;
        return true;
    }
    QByteArrayView bytes(chunk);
    if (m_position == 0 && bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        bytes = bytes.sliced(3);
    }
    if (m_position == 0) {
        m_separator = separatorOf(bytes);
        csv_set_delim(m_parser.get(), static_cast<unsigned char>(m_separator));
        csv_set_space_func(m_parser.get(), m_separator == '\t' ? isSpaceOnly : isSpace);
    }
    m_position += chunk.size();
    if (csv_parse(m_parser.get(), bytes.data(), size_t(bytes.size()), onField, onRow, this) != size_t(bytes.size())) {
        m_error = u"%1: CSV を読めません (%2)"_s.arg(m_name, QString::fromLatin1(csv_strerror(csv_error(m_parser.get()))));
        return false;
    }
    return true;
}

void RawRow::decode(Row* row) const
{
    row->line = line;
    row->cells.clear();
    row->cells.reserve(qsizetype(ends.size()));
    const auto eachCell = [&](const auto& convert) {
        qsizetype start = 0;
        for (const qsizetype end : ends) {
            row->cells << convert(QByteArrayView(bytes).sliced(start, end - start));
            start = end;
        }
    };
    if (ascii)
        eachCell([](QByteArrayView c) { return QString::fromLatin1(c); });
    else if (utf8)
        eachCell([](QByteArrayView c) { return QString::fromUtf8(c); });
    else
        eachCell([](QByteArrayView c) { return cp932::decode(c); });
}

bool CsvReader::check(RawRow& raw)
{
    if (raw.ascii)
        return true;
    const QByteArray& all = raw.bytes;
    if (m_encoding == Encoding::Undecided) {
        if (validUtf8(all))
            m_encoding = Encoding::Utf8;
        else if (looksEucJp(all)) {
            m_error = u"%1:%2: EUC-JP のファイルは読めません。UTF-8 か CP932 (Shift_JIS) で保存してください"_s
                          .arg(m_name)
                          .arg(raw.line);
            return false;
        } else if (cp932::isValid(all))
            m_encoding = Encoding::Cp932;
    }
    raw.utf8 = m_encoding == Encoding::Utf8 || m_encoding == Encoding::Utf8Bom;
    if (raw.utf8 ? !validUtf8(all) : !cp932::isValid(all)) {
        m_error = u"%1:%2: UTF-8 としても CP932 としても読めない文字があります"_s.arg(m_name).arg(raw.line);
        return false;
    }
    return true;
}

bool CsvReader::nextRaw(RawRow* row)
{
    while (m_ready.empty()) {
        if (!m_error.isEmpty() || !fill())
            return false;
        if (m_atEnd && m_ready.empty())
            return false;
    }
    std::swap(*row, m_ready.front());
    m_spare.push_back(std::move(m_ready.front()));
    m_ready.pop_front();
    return check(*row);
}

bool CsvReader::next(Row* row)
{
    RawRow raw;
    if (!nextRaw(&raw))
        return false;
    raw.decode(row);
    return true;
}

} // namespace ts::csvin

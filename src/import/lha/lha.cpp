// The archive module loaded by the unpacking runs: LHA(command, buffer, size). The one command,
// "x " followed by an archive path, extracts the archive's members into the working directory.
// Lines after the path (each after a line feed) name the only members to extract, letter case
// ignored: the others are passed over unwritten, and of members whose names differ only in letter
// case the first is written and the others are refused, so no archive can stage more than the
// named members' worth of bytes.
//
// Members come from downloaded files, so only regular files with plain names are written, never one
// of the program's own files, and each member goes to a temporary file first and is renamed into
// place only once all of it has been read and its CRC checked out.
//
// Result: 0 every member extracted; 1 some member refused or failed; 2 the archive could not be
// read (members before the damage may stand); 3 unknown command. The buffer, when size > 0,
// receives a short report: one line per refused or failed member, "name: class: detail" with the
// class one of "refused", "too large", "damaged", "not written"; a line "archive: unreadable:
// detail" when the archive could not be read on; then a summary.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <iconv.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Result { Extracted = 0, MembersRefused = 1, ArchiveUnreadable = 2, BadCommand = 3 };

// No race-day file comes near this: the largest, a horse file of 12 races of 18 runners, is
// 12 * 18 * 1825 = 394,200 bytes. A member above it is refused before or while it is written.
constexpr int64_t MaxMemberSize = 4 * 1024 * 1024;

// The program's files beside the data: an archive must never bring its own.
constexpr std::string_view OwnFiles[] = {"Kishu.ini", "Chou.ini", "基準Ｔ.yes", "ﾀｰﾌｽｷｬﾝ.hlp"};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Null when `name` may be written in the working directory, else why not.
const char* refusal(std::string_view name)
{
    if (name.empty())
        return "no name";
    if (name == "." || name == "..")
        return "not a file name";
    for (unsigned char c : name) {
        if (c == '/' || c == '\\')
            return "name with a folder part";
        if (c < 0x20 || c == 0x7f)
            return "control character in the name";
    }
    for (std::string_view own : OwnFiles)
        if (equalsIgnoringAsciiCase(name, own))
            return "would replace a file of the program";
    return nullptr;
}

// The reader hands names over as wide strings made through the thread's locale: a UTF-8 one holds
// every header byte.
class Utf8Names {
public:
    Utf8Names() : m_utf8(newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(0)))
    {
        if (m_utf8)
            m_previous = uselocale(m_utf8);
    }
    ~Utf8Names()
    {
        if (m_utf8) {
            uselocale(m_previous);
            freelocale(m_utf8);
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t m_utf8;
    locale_t m_previous = locale_t(0);
};

// A member name is decoded here, not by the reader: the reader ends the whole archive at a name
// with no CP932 reading, where only that member is to be skipped. The reader is told the headers
// are Latin-1, so each byte comes through as one character. Empty when the name has no reading.
std::optional<std::string> decodedName(const wchar_t* wide)
{
    std::string raw;
    for (const wchar_t* w = wide; w && *w; ++w) {
        if (*w > 0xff)
            return std::nullopt;
        raw += char(*w);
    }
    // Level-0 headers have their backslashes made '/'; after a lead byte it was the second byte of a
    // character ('/' is never one).
    for (size_t i = 0; i + 1 < raw.size(); ++i) {
        const unsigned char c = raw[i];
        if ((c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc)) {
            if (raw[i + 1] == '/')
                raw[i + 1] = '\\';
            ++i;
        }
    }
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1))
        return std::nullopt;
    std::string out(raw.size() * 3 + 1, '\0');
    char* in = raw.data();
    size_t inLeft = raw.size();
    char* o = out.data();
    size_t outLeft = out.size();
    const bool ok = ::iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1) && inLeft == 0;
    ::iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

bool writeAll(int fd, const void* data, size_t size, int64_t offset)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

struct Failure {
    const char* kind = nullptr; // the report's class; null when the member was extracted
    std::string detail;
};

// Copies the current member into a temporary file and renames it to `name`. A member that fails
// leaves nothing behind.
Failure extractMember(archive* a, const std::string& name)
{
    char temp[] = ".lha-XXXXXX";
    const int fd = ::mkstemp(temp);
    if (fd < 0)
        return {"not written", std::strerror(errno)};
    std::string error;
    const char* kind = "not written";
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        // A CRC mismatch comes as a warning at the member's end: it is a failure all the same.
        if (r != ARCHIVE_OK) {
            const char* why = archive_error_string(a);
            error = why ? why : "read error";
            kind = "damaged";
            break;
        }
        // The header's size may lie: what is written counts.
        if (offset < 0 || int64_t(size) > MaxMemberSize - offset) {
            error = "more than " + std::to_string(MaxMemberSize) + " bytes";
            kind = "too large";
            break;
        }
        if (!writeAll(fd, block, size, offset)) {
            error = std::strerror(errno);
            break;
        }
    }
    if (error.empty() && (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0))
        error = std::strerror(errno);
    if (::close(fd) != 0 && error.empty())
        error = std::strerror(errno);
    if (error.empty() && ::rename(temp, name.c_str()) != 0)
        error = std::strerror(errno);
    if (error.empty())
        return {};
    ::unlink(temp);
    return {kind, error};
}

struct Report {
    std::string lines;
    int extracted = 0;
    int notExtracted = 0;
    int passedOver = 0; // not among the members asked for

    void problem(const std::string& name, const char* kind, const std::string& detail)
    {
        lines += (name.empty() ? std::string("(member)") : name) + ": " + kind + ": " + detail + "\n";
        ++notExtracted;
    }
    void unreadable(archive* a, const char* fallback)
    {
        const char* why = archive_error_string(a);
        lines += std::string("archive: unreadable: ") + (why ? why : fallback) + "\n";
    }
};

// Members named on the command line, each written at most once.
struct Wanted {
    std::vector<std::string> names; // empty: every member
    std::vector<bool> taken;

    // Whether the member is to be written; *duplicate when one of its name came before.
    bool wants(const std::string& name, bool* duplicate)
    {
        *duplicate = false;
        if (names.empty())
            return true;
        for (size_t i = 0; i < names.size(); ++i) {
            if (!equalsIgnoringAsciiCase(name, names[i]))
                continue;
            *duplicate = taken[i];
            taken[i] = true;
            return true;
        }
        return false;
    }
};

int extract(const char* path, Wanted& wanted, Report& report)
{
    Utf8Names utf8;
    archive* a = archive_read_new();
    archive_read_support_format_lha(a);
    int result = Extracted;
    if (archive_read_set_options(a, "lha:hdrcharset=ISO-8859-1") != ARCHIVE_OK
        || archive_read_open_filename(a, path, 64 * 1024) != ARCHIVE_OK) {
        report.unreadable(a, "cannot open");
        archive_read_free(a);
        return ArchiveUnreadable;
    }
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            report.unreadable(a, "damaged archive");
            result = ArchiveUnreadable;
            break;
        }
        const std::optional<std::string> decoded = decodedName(archive_entry_pathname_w(entry));
        const std::string name = decoded.value_or("");
        bool duplicate = false;
        if (r != ARCHIVE_WARN && decoded && !wanted.wants(name, &duplicate)) {
            ++report.passedOver;
            archive_read_data_skip(a);
            continue;
        }
        const char* refused = nullptr;
        if (r == ARCHIVE_WARN || !decoded)
            refused = "name cannot be decoded";
        else if (duplicate)
            refused = "another member has this name";
        else if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry))
            refused = "not a regular file";
        else
            refused = refusal(name);
        if (refused) {
            report.problem(name, "refused", refused);
            archive_read_data_skip(a);
            continue;
        }
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > MaxMemberSize) {
            report.problem(name, "too large",
                           std::to_string(archive_entry_size(entry)) + " bytes, more than " + std::to_string(MaxMemberSize));
            archive_read_data_skip(a);
            continue;
        }
        const Failure failure = extractMember(a, name);
        if (!failure.kind)
            ++report.extracted;
        else
            report.problem(name, failure.kind, failure.detail);
    }
    archive_read_free(a);
    if (result == Extracted && report.notExtracted > 0)
        result = MembersRefused;
    return result;
}

__attribute__((access(write_only, 1, 2))) void fill(char* buffer, int size, const std::string& text)
{
    if (!buffer || size <= 0)
        return;
    const size_t n = std::min(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

// `buffer` holds `size` bytes: with _FORTIFY_SOURCE=3 the copy into it is checked against that.
extern "C" __attribute__((visibility("default"), access(write_only, 2, 3))) int LHA(const char* command,
                                                                                   char* buffer, int size)
{
    const std::string_view cmd = command ? command : "";
    if (cmd.empty()) {
        fill(buffer, size, "");
        return Extracted;
    }
    // Everything after "x " up to a line feed is the one path, blanks and quotes included.
    if (cmd.size() < 3 || cmd.substr(0, 2) != "x ") {
        fill(buffer, size, "unknown command\n");
        return BadCommand;
    }
    std::string_view rest = cmd.substr(2);
    const size_t pathEnd = rest.find('\n');
    const std::string path(rest.substr(0, pathEnd));
    Wanted wanted;
    for (size_t at = pathEnd; at != std::string_view::npos;) {
        const size_t next = rest.find('\n', at + 1);
        const std::string_view name = rest.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
        if (!name.empty())
            wanted.names.emplace_back(name);
        at = next;
    }
    wanted.taken.assign(wanted.names.size(), false);
    Report report;
    const int result = extract(path.c_str(), wanted, report);
    report.lines += std::to_string(report.extracted) + " extracted, " + std::to_string(report.notExtracted)
        + " not extracted";
    if (report.passedOver > 0)
        report.lines += ", " + std::to_string(report.passedOver) + " not asked for";
    report.lines += "\n";
    fill(buffer, size, report.lines);
    return result;
}

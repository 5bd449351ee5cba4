// The archive module loaded by the unpacking runs: LHA(command, buffer, size). The one command,
// "x " followed by an archive path, extracts the archive's members into the working directory.
//
// Members come from downloaded files, so only regular files with plain names are written, never one
// of the program's own files, and each member goes to a temporary file first and is renamed into
// place only once all of it has been read and its CRC checked out.
//
// Result: 0 every member extracted; 1 some member refused or failed; 2 the archive could not be
// read (members before the damage may stand); 3 unknown command. The buffer, when size > 0,
// receives a short report: one line per refused or failed member, then a summary.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Result { Extracted = 0, MembersRefused = 1, ArchiveUnreadable = 2, BadCommand = 3 };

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

// Decoded member names arrive in the thread's locale; UTF-8 is the file names' encoding on disk.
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

// Copies the current member into a temporary file and renames it to `name`; empty on success,
// else the reason. A member that fails leaves nothing behind.
std::string extractMember(archive* a, const std::string& name)
{
    char temp[] = ".lha-XXXXXX";
    const int fd = ::mkstemp(temp);
    if (fd < 0)
        return std::strerror(errno);
    std::string error;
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
    if (!error.empty())
        ::unlink(temp);
    return error;
}

struct Report {
    std::string lines;
    int extracted = 0;
    int notExtracted = 0;

    void problem(const std::string& name, const std::string& why)
    {
        lines += (name.empty() ? std::string("(member)") : name) + ": " + why + "\n";
        ++notExtracted;
    }
};

int extract(const char* path, Report& report)
{
    Utf8Names utf8;
    archive* a = archive_read_new();
    archive_read_support_format_lha(a);
    int result = Extracted;
    if (archive_read_set_options(a, "lha:hdrcharset=CP932") != ARCHIVE_OK
        || archive_read_open_filename(a, path, 64 * 1024) != ARCHIVE_OK) {
        const char* why = archive_error_string(a);
        report.lines += std::string(path) + ": " + (why ? why : "cannot open") + "\n";
        archive_read_free(a);
        return ArchiveUnreadable;
    }
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            const char* why = archive_error_string(a);
            report.lines += std::string(why ? why : "damaged archive") + "\n";
            result = ArchiveUnreadable;
            break;
        }
        const char* p = archive_entry_pathname(entry);
        const std::string name = p ? p : "";
        const char* refused = nullptr;
        if (r == ARCHIVE_WARN)
            refused = "name cannot be decoded";
        else if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry))
            refused = "not a regular file";
        else
            refused = refusal(name);
        if (refused) {
            report.problem(name, refused);
            archive_read_data_skip(a);
            continue;
        }
        const std::string error = extractMember(a, name);
        if (error.empty())
            ++report.extracted;
        else
            report.problem(name, error);
    }
    archive_read_free(a);
    if (result == Extracted && report.notExtracted > 0)
        result = MembersRefused;
    return result;
}

void fill(char* buffer, int size, const std::string& text)
{
    if (!buffer || size <= 0)
        return;
    const size_t n = std::min(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

extern "C" __attribute__((visibility("default"))) int LHA(const char* command, char* buffer, int size)
{
    const std::string_view cmd = command ? command : "";
    if (cmd.empty()) {
        fill(buffer, size, "");
        return Extracted;
    }
    // Everything after "x " is the one path, blanks and quotes included.
    if (cmd.size() < 3 || cmd.substr(0, 2) != "x ") {
        fill(buffer, size, "unknown command\n");
        return BadCommand;
    }
    const std::string path(cmd.substr(2));
    Report report;
    const int result = extract(path.c_str(), report);
    report.lines += std::to_string(report.extracted) + " extracted, " + std::to_string(report.notExtracted)
        + " not extracted\n";
    fill(buffer, size, report.lines);
    return result;
}

#include "core/db/file_check.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace slidebank::db {

namespace {

constexpr std::uint64_t kJet3PageSize = 2048;
constexpr std::uint64_t kJet4PageSize = 4096;
// A signature trailer: a body of 1..1000 bytes and its 4-byte length.
constexpr std::int32_t kMaxTrailerBody = 1000;

// The 4-byte little-endian length at the end of a file of `size` bytes.
bool TrailerLengthAtEnd(int fd, std::uint64_t size, std::int32_t& length) {
    unsigned char b[4];
    if (size < 4 || ::pread(fd, b, 4, static_cast<off_t>(size - 4)) != 4)
        return false;
    length = static_cast<std::int32_t>(std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) |
                                       (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24));
    return true;
}

// A Jet file is whole pages, followed (in a signed file) by a trailer that
// is shorter than one page. Anything else lost the end of its last page.
bool JetPagesWhole(int fd, std::uint64_t size, std::uint64_t pageSize) {
    const std::uint64_t rest = size % pageSize;
    if (size < pageSize)
        return false;
    if (rest == 0)
        return true;
    std::int32_t body = 0;
    return TrailerLengthAtEnd(fd, size, body) && body >= 1 && body <= kMaxTrailerBody &&
           std::uint64_t(body) + 4 == rest;
}

FileCheck Refused(FileProblem problem, std::string detail = {}) {
    FileCheck check;
    check.problem = problem;
    check.detail = std::move(detail);
    return check;
}

} // namespace

FileCheck CheckDatabaseFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return Refused(FileProblem::Missing);
        return Refused(FileProblem::Unreadable, std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Refused(FileProblem::Unreadable, "not a regular file");
    }
    unsigned char probe = 0;
    if (st.st_size > 0 && ::pread(fd, &probe, 1, 0) != 1) {
        const int err = errno;
        ::close(fd);
        return Refused(FileProblem::Unreadable, std::strerror(err));
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    FileCheck result;
    if (size == 0) {
        result.problem = FileProblem::Empty;
    } else {
        result.kind = DetectFileKind(file);
        switch (result.kind) {
        case FileKind::Unreadable:
        case FileKind::Unknown:
            result.problem = FileProblem::NotADatabase;
            break;
        case FileKind::Jet3:
        case FileKind::Jet4: {
            const std::uint64_t page =
                result.kind == FileKind::Jet3 ? kJet3PageSize : kJet4PageSize;
            if (!JetPagesWhole(fd, size, page)) {
                result.problem = FileProblem::Damaged;
                result.detail = "its last page is cut short";
            }
            break;
        }
        case FileKind::Sqlite: {
            const auto content = SqliteContentLength(file);
            if (!content && size < 100) {
                result.problem = FileProblem::Damaged;
                result.detail = "its header is cut short";
            } else if (content && *content > size) {
                result.problem = FileProblem::Damaged;
                result.detail = "it ends before its last page";
            }
            break;
        }
        }
    }
    ::close(fd);
    return result;
}

std::string FileProblemMessage(const std::string& path, const FileCheck& check) {
    switch (check.problem) {
    case FileProblem::None:
        break;
    case FileProblem::Missing:
        return "The database file '" + path + "' does not exist.";
    case FileProblem::Unreadable:
        return "The database file '" + path + "' cannot be read: " + check.detail + ".";
    case FileProblem::Empty:
        return "The database file '" + path + "' is empty.  It is damaged and cannot be opened.";
    case FileProblem::NotADatabase:
        return "The file '" + path +
               "' is neither an Access nor an SQLite database.  It is damaged or of another "
               "kind and cannot be opened.";
    case FileProblem::Damaged:
        return DamagedFileMessage(path, check.detail);
    }
    return {};
}

std::string DamagedFileMessage(const std::string& path, const std::string& reason) {
    return "The database file '" + path + "' is damaged and cannot be opened: " + reason + ".";
}

} // namespace slidebank::db

/*
 * Reads a file in one go and writes one through ReplacementFile, turning failed system calls into
 * std::system_error. Both write functions differ only in how they choose the permission bits;
 * writeWithMode does the rest.
 */
#include "platform/atomic_file.h"

#include "platform/replacement_file.h"
#include "platform/unique_fd.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Takes the reason from errno, so it must be called before anything else can change it.
[[noreturn]] void throwErrno(const std::string& what, const std::filesystem::path& p) {
    throw std::system_error(errno, std::generic_category(), what + " " + p.string());
}

void writeWithMode(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    // When a later step throws, the destructor removes the temporary file and the target stays as
    // it was.
    ReplacementFile out(path, mode);
    if (!out.ok())
        throwErrno("cannot create a temporary file beside", path);
    if (!out.Write(bytes.data(), bytes.size()))
        throwErrno("cannot write", path);
    if (!out.Commit())
        throwErrno("cannot replace", path);
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throwErrno("cannot open", path);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throwErrno("cannot stat", path);
    // A folder can be opened for reading, so it is only turned away here.
    if (!S_ISREG(st.st_mode))
        throw std::system_error(EISDIR, std::generic_category(), "not a file " + path.string());
    // One allocation of the file's size: growing the text by doubling would
    // let the heap hand its pages back and fault them in again on every read
    // of a large settings file.
    std::string bytes;
    // The size is just a hint; the loop reads to the end even if the file has grown.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno("cannot read", path);
        }
        if (n == 0)
            break;
        bytes.append(buf, std::size_t(n));
    }
    return bytes;
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    struct stat st {};
    // The mask drops the file type and keeps the permission bits.
    if (::stat(path.c_str(), &st) == 0)
        writeWithMode(path, bytes, st.st_mode & 07777);
    else
        writeWithMode(path, bytes, DefaultNewFileMode());
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
    // For example, 0666 under a umask of 022 gives 0644.
    writeWithMode(path, bytes, mode_t(mode) & ~FileCreationMask());
}

} // namespace platform

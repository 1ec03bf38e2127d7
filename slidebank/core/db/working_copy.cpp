/*
 * Copies database files through raw descriptors and turns failed system calls into a DbError with
 * the errno text. CopyDatabaseContent and WriteBack both go through CopyInto, which tries a copy
 * inside the kernel first and falls back to a read and write loop. The former stops at the length
 * SqliteContentLength reports, while the latter copies the whole working file into a
 * ReplacementFile that takes the target's place at Commit.
 */
#include "core/db/working_copy.h"

#include "core/db/db_error.h"
#include "core/db/file_kind.h"
#include "core/db/working_folders.h"
#include "platform/replacement_file.h"
#include "platform/write_all.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace slidebank::db {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void FailErrno(const std::string& what) {
    throw DbError(what + ": " + std::strerror(errno));
}

// Lets the kernel copy up to `left` bytes between the descriptors' current
// positions, without passing them through this process. False, with nothing
// copied, where the file systems cannot; the caller then copies itself.
bool KernelCopy(int in, int out, std::uint64_t& left, const std::string& what) {
    bool first = true;
    while (left > 0) {
        // A caller without a limit passes UINT64_MAX, so each call asks for at most 1 GiB and the
        // loop ends when the kernel reports 0 bytes at the end of the input.
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 30));
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // These errors lead to the fallback only while nothing has been copied; after a
            // successful chunk the same errno is a real failure and throws.
            if (first && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == EBADF))
                return false;
            FailErrno(what);
        }
        if (n == 0)
            break;
        first = false;
        left -= static_cast<std::uint64_t>(n);
    }
    return true;
}

// Copies up to `limit` bytes of `from` into the open descriptor.
void CopyInto(const fs::path& from, int fd, std::uint64_t limit, const std::string& what) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        FailErrno("cannot read " + from.string());
    std::uint64_t left = limit;
    try {
        if (KernelCopy(in, fd, left, what)) {
            ::close(in);
            return;
        }
    } catch (...) {
        ::close(in);
        throw;
    }
    std::vector<char> buf(1 << 20);
    // KernelCopy moved nothing when it returned false, so both descriptors still stand where they
    // were and left is still the full limit.
    while (left > 0) {
        ssize_t r = ::read(in, buf.data(), std::min<std::uint64_t>(buf.size(), left));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            ::close(in);
            FailErrno("cannot read " + from.string());
        }
        if (r == 0)
            break;
        try {
            if (!platform::WriteAll(fd, buf.data(), static_cast<std::size_t>(r)))
                FailErrno(what);
        } catch (...) {
            ::close(in);
            throw;
        }
        left -= static_cast<std::uint64_t>(r);
    }
    ::close(in);
}

} // namespace

PrivateFolder::PrivateFolder() {
    const std::string pattern =
        (WorkingFolderParent() / (std::string(kWorkingFolderPrefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X in place, so it needs a writable, zero-terminated buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        FailErrno("cannot make a private folder");
    path_ = buf.data();
    try {
        AdoptWorkingFolder(path_);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the new folder
        // has to be removed here.
        std::error_code ec;
        fs::remove_all(path_, ec);
        throw;
    }
}

PrivateFolder::~PrivateFolder() {
    ReleaseWorkingFolder(path_);
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void CopyDatabaseContent(const fs::path& from, const fs::path& to) {
    // If no content length is found, the limit stays at its maximum and the file is copied whole.
    std::uint64_t length = UINT64_MAX;
    if (auto content = SqliteContentLength(from))
        length = *content;
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        FailErrno("cannot write " + to.string());
    try {
        CopyInto(from, fd, length, "cannot write " + to.string());
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Closing can report a write error that earlier calls did not, so its result counts too.
    if (::close(fd) != 0)
        FailErrno("cannot write " + to.string());
}

std::uint32_t DatabaseChangeCounter(const fs::path& file) {
    // The four bytes at offset 24 are big-endian: 00 00 01 02 gives 258. A file that cannot be
    // opened gives 0, because b starts zeroed.
    std::ifstream in(file, std::ios::binary);
    unsigned char b[4] = {};
    in.seekg(24);
    in.read(reinterpret_cast<char*>(b), 4);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
           b[3];
}

bool WriteBack(const fs::path& working, const fs::path& target, FileSigner* signer,
               const std::function<void(WriteBackStep)>& hook) {
    struct stat st {};
    // An existing target passes its mode on to the replacement; a new one gets the default.
    const mode_t mode =
        ::stat(target.c_str(), &st) == 0 ? st.st_mode : platform::DefaultNewFileMode();
    platform::ReplacementFile temp(target, mode);
    if (!temp.ok())
        FailErrno("cannot make a temporary file beside " + target.string());
    const std::string& name = temp.temporaryPath();
    CopyInto(working, temp.fd(), UINT64_MAX, "cannot write " + name);
    // Flushed before Commit, so the database content is on disk when the rename makes it the
    // target.
    if (::fsync(temp.fd()) != 0)
        FailErrno("cannot flush " + name);
    if (hook)
        hook(WriteBackStep::TemporaryWritten);
    const bool signedOk = signer == nullptr || signer->SignFile(name);
    if (hook)
        hook(WriteBackStep::Signed);
    if (!temp.Commit())
        FailErrno("cannot replace " + target.string());
    if (hook)
        hook(WriteBackStep::Replaced);
    return signedOk;
}

} // namespace slidebank::db

#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

[[noreturn]] void throwErrno(const std::string& what, const std::filesystem::path& p) {
    throw std::system_error(errno, std::generic_category(), what + " " + p.string());
}

// The umask without changing it (umask() itself would race with other threads).
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

void writeWithMode(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

} // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throwErrno("cannot open", path);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throwErrno("cannot stat", path);
    if (!S_ISREG(st.st_mode))
        throw std::system_error(EISDIR, std::generic_category(), "not a file " + path.string());
    std::string bytes;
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
    if (::stat(path.c_str(), &st) == 0)
        writeWithMode(path, bytes, st.st_mode & 07777);
    else
        writeWithMode(path, bytes, 0666 & ~currentUmask());
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
    writeWithMode(path, bytes, mode_t(mode) & ~currentUmask());
}

namespace {

void writeWithMode(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {

    std::string tmpl = path.string() + ".XXXXXX";
    Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
    if (fd.get() < 0)
        throwErrno("cannot create a temporary file beside", path);
    auto fail = [&](const char* what) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        throwErrno(what, path);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write");
        }
        done += std::size_t(n);
    }
    if (::fchmod(fd.get(), mode) != 0)
        fail("cannot set the mode of");
    if (::fsync(fd.get()) != 0)
        fail("cannot flush");
    if (::close(fd.release()) != 0)
        fail("cannot close");
    if (::rename(tmpl.c_str(), path.c_str()) != 0)
        fail("cannot replace");
}

} // namespace

} // namespace platform

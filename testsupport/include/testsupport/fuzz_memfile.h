// An in-memory file holding a fuzz input, for readers that take a path or a
// descriptor. Nothing touches the disk, so a fuzzer can make thousands a
// second.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace testsupport {

class FuzzMemFile {
public:
    FuzzMemFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("fuzz", 0)) {
        if (fd_ < 0)
            std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = write(fd_, data + done, size - done);
            if (n <= 0)
                std::abort();
            done += static_cast<std::size_t>(n);
        }
        lseek(fd_, 0, SEEK_SET);
    }
    ~FuzzMemFile() { close(fd_); }
    FuzzMemFile(const FuzzMemFile&) = delete;
    FuzzMemFile& operator=(const FuzzMemFile&) = delete;

    int fd() const { return fd_; }
    // A path that opens the same bytes from the start.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

} // namespace testsupport

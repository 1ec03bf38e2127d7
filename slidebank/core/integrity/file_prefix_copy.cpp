/*
 * Copies a file's first bytes with copy_file_range and falls back to a read and write loop when
 * the kernel refuses the very first call. Both ways write at the output's current position and
 * leave errno set on failure.
 */
#include "core/integrity/file_prefix_copy.h"

#include "platform/write_all.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace slidebank {

namespace {

// The rest through a buffer, for file systems that cannot copy in the kernel.
bool CopyThroughBuffer(int from, std::uint64_t offset, std::uint64_t length, int to) {
    std::vector<char> block(1 << 20);
    while (offset < length) {
        const std::size_t want =
            std::size_t(std::min<std::uint64_t>(block.size(), length - offset));
        const ssize_t got = ::pread(from, block.data(), want, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 means the source is shorter than length; errno is set because pread does not
        // do so.
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        if (!platform::WriteAll(to, block.data(), std::size_t(got)))
            return false;
        offset += std::uint64_t(got);
    }
    return true;
}

} // namespace

bool CopyFilePrefix(int from, std::uint64_t length, int to) {
    loff_t in = 0;
    while (std::uint64_t(in) < length) {
        // Asks for at most 1 GiB per call, so 2.5 GiB takes at least three. The kernel advances
        // `in` by what it copied, which may be less than asked.
        const std::size_t chunk =
            std::size_t(std::min<std::uint64_t>(length - std::uint64_t(in), 1 << 30));
        const ssize_t n = ::copy_file_range(from, &in, to, nullptr, chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Falling back is right only while nothing has been copied: the buffer loop starts at
        // offset 0 and would write the first bytes twice.
        if (n < 0 && in == 0 &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return CopyThroughBuffer(from, 0, length, to);
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
    }
    return true;
}

} // namespace slidebank

// Copying the bytes of one block into another through the files that hold
// them. The kernel moves the pages from file to file, so neither block is
// faulted into this process page by page; every view of the two files, in
// this process and in others, shares those pages and sees the bytes at once.
#include "store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace imagestore {

namespace {

struct BlockFile {
    int fd = -1;
    uint64_t offset = 0;
    BlockFile() = default;
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;
    ~BlockFile() {
        if (fd >= 0)
            close(fd);
    }
};

// Opens the file that holds the block, positioned at the block's first
// byte. A block whose backing was never made has no file.
bool openBlockFile(MM_HANDLE handle, uint32_t size, int flags, BlockFile& out) {
    MM_DESCRIPTOR_BLOCK d{};
    if (!getDescriptor(handle, &d) || d.BlockSize < size || d.FileOffset == MM_NEW_BLOCK_MARK)
        return false;
    const std::string path = blockFilePath(d.FileReference ? d.FileReference : handle);
    out.offset = d.FileReference ? d.FileOffset : 0;
    out.fd = open(path.c_str(), flags | O_CLOEXEC);
    return out.fd >= 0;
}

bool copyRange(const BlockFile& from, const BlockFile& to, uint64_t size) {
    loff_t in = static_cast<loff_t>(from.offset);
    loff_t out = static_cast<loff_t>(to.offset);
    while (size > 0) {
        ssize_t n = copy_file_range(from.fd, &in, to.fd, &out, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        size -= static_cast<uint64_t>(n);
    }
    return true;
}

} // namespace

bool copyBlockBytes(MM_HANDLE from, MM_HANDLE to, uint32_t size) {
    if (from == to)
        return false;
    BlockFile in, out;
    {
        // The files are opened under the volume lock, so a block freed and
        // made again meanwhile cannot hand over another block's file.
        VolumeGuard v;
        if (!v || !openBlockFile(from, size, O_RDONLY, in) ||
            !openBlockFile(to, size, O_WRONLY, out))
            return false;
    }
    return copyRange(in, out, size);
}

} // namespace imagestore

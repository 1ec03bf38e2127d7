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

bool isNew(const MM_DESCRIPTOR_BLOCK& d) {
    return d.FileReference == 0 && d.FileOffset == MM_NEW_BLOCK_MARK;
}

// Opens the file that holds the block, positioned at the block's first
// byte. A block whose backing was never made has no file.
bool openBlockFile(MM_HANDLE handle, const MM_DESCRIPTOR_BLOCK& d, int flags, BlockFile& out) {
    if (d.FileOffset == MM_NEW_BLOCK_MARK)
        return false;
    const std::string path = blockFilePath(d.FileReference ? d.FileReference : handle);
    out.offset = d.FileReference ? d.FileOffset : 0;
    out.fd = open(path.c_str(), flags | O_CLOEXEC);
    return out.fd >= 0;
}

// Creates the file of a block with a file of its own (a leftover of that
// name is replaced, as when a lock makes it).
bool createBlockFile(MM_HANDLE handle, BlockFile& out) {
    const std::string path = blockFilePath(handle);
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    out.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out.fd < 0 && errno == ENOENT && createFoldersAlong(path))
        out.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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

// Leaves waited for at most this many leaves after their copy.
constexpr size_t kWriteBackDepth = 32;

void WriteBackQueue::add(int fd, uint64_t offset, uint32_t size) {
    sync_file_range(fd, static_cast<off64_t>(offset), size, SYNC_FILE_RANGE_WRITE);
    pending_.push_back(fd);
}

void WriteBackQueue::settle() {
    while (pending_.size() > kWriteBackDepth)
        finishOldest();
}

void WriteBackQueue::finishOldest() {
    fdatasync(pending_.front());
    close(pending_.front());
    pending_.pop_front();
}

void WriteBackQueue::drain() {
    while (!pending_.empty())
        finishOldest();
}

bool copyBlockBytes(MM_HANDLE from, MM_HANDLE to, uint32_t size, WriteBackQueue& queue) {
    // The whole copy holds the volume: neither block can be freed, and no
    // lock can make the backing of a new block meanwhile.
    VolumeGuard v;
    MM_DESCRIPTOR_BLOCK in{}, out{};
    if (!v || from == to || !getDescriptor(from, &in) || !getDescriptor(to, &out) ||
        in.BlockSize < size || out.BlockSize != size)
        return false;
    BlockFile source, target;
    if (!openBlockFile(from, in, O_RDONLY, source))
        return false;
    const bool fresh = isNew(out);
    if (fresh ? !createBlockFile(to, target) : !openBlockFile(to, out, O_WRONLY, target))
        return false;
    if (!copyRange(source, target, size)) {
        // A new block keeps no half-made file: the view path makes it.
        if (fresh)
            unlink(blockFilePath(to).c_str());
        return false;
    }
    if (fresh) {
        out.FileOffset = 0;
        setDescriptor(to, out);
    }
    // Unlocked as written now: on the disk before the queue is drained, or,
    // with the lazy writer, left to the sweeper like any modified block.
    Store& s = store();
    if (!s.diskStore)
        return true;
    if (s.settings.lazyWriter) {
        CacheNode* n = s.cache.get(to, false);
        if (n && n->view)
            n->dirty = 1;
        else
            sync_file_range(target.fd, static_cast<off64_t>(target.offset), size,
                            SYNC_FILE_RANGE_WRITE);
        s.cache.release(n);
    } else {
        queue.add(target.fd, target.offset, size);
        target.fd = -1;
    }
    return true;
}

} // namespace imagestore

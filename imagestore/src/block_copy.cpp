// Copying the bytes of one block into another through the files that hold
// them. The kernel moves the pages from file to file, so neither block is
// faulted into this process page by page; every view of the two files, in
// this process and in others, shares those pages and sees the bytes at once.
// One thread of the kernel's copy stays well under memory bandwidth, so the
// copies of a batch of blocks run on several threads.
#include "store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace imagestore {

namespace {

bool isNew(const MM_DESCRIPTOR_BLOCK& d) {
    return d.FileReference == 0 && d.FileOffset == MM_NEW_BLOCK_MARK;
}

// Opens the file that holds the block, positioned at the block's first
// byte. A block whose backing was never made has no file.
bool openBlockFile(MM_HANDLE handle, const MM_DESCRIPTOR_BLOCK& d, int flags, int& fd,
                   uint64_t& offset) {
    if (d.FileOffset == MM_NEW_BLOCK_MARK)
        return false;
    const std::string path = blockFilePath(d.FileReference ? d.FileReference : handle);
    offset = d.FileReference ? d.FileOffset : 0;
    fd = open(path.c_str(), flags | O_CLOEXEC);
    return fd >= 0;
}

bool copyRange(const BlockCopy& c) {
    loff_t in = static_cast<loff_t>(c.sourceOffset);
    loff_t out = static_cast<loff_t>(c.targetOffset);
    uint64_t size = c.size;
    while (size > 0) {
        ssize_t n = copy_file_range(c.source, &in, c.target, &out, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        size -= static_cast<uint64_t>(n);
    }
    return true;
}

// Threads that move the bytes of a batch: one per core, at most 8 (more
// gain nothing on the kernel's page copy).
size_t copyThreads(size_t jobs) {
    const size_t cores = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    return std::min(cores, jobs);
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
    // A write the disk refused is a copy that is not there.
    if (fdatasync(pending_.front()) != 0)
        failed_ = true;
    close(pending_.front());
    pending_.pop_front();
}

bool WriteBackQueue::drain() {
    while (!pending_.empty())
        finishOldest();
    return !failed_;
}

BlockCopy::~BlockCopy() {
    if (source >= 0)
        close(source);
    if (target >= 0)
        close(target);
}

bool prepareBlockCopy(MM_HANDLE from, MM_HANDLE to, uint32_t size, BlockCopy& c) {
    // The preparation holds the volume: neither block can be freed, and no
    // lock can make the backing of the new block meanwhile. Its file exists
    // at full size before the volume is given back, so a lock that comes
    // while the bytes arrive maps that file.
    VolumeGuard v;
    MM_DESCRIPTOR_BLOCK in{}, out{};
    if (!v || from == to || !getDescriptor(from, &in) || !getDescriptor(to, &out) ||
        in.BlockSize < size || out.BlockSize != size)
        return false;
    if (!openBlockFile(from, in, O_RDONLY, c.source, c.sourceOffset))
        return false;
    c.to = to;
    c.size = size;
    c.fresh = isNew(out);
    if (!c.fresh)
        return openBlockFile(to, out, O_WRONLY, c.target, c.targetOffset);
    if (!createBlockFile(to, size, BlockFileSpace::Sparse, c.target))
        return false;
    c.targetOffset = 0;
    out.FileOffset = 0;
    setDescriptor(to, out);
    return true;
}

BlockCopyRun::BlockCopyRun(std::deque<BlockCopy>& copies) : copies_(copies) {
    try {
        for (size_t t = 0; t < copyThreads(copies_.size()); ++t)
            threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for: those running and wait() do it all.
    }
}

void BlockCopyRun::work() {
    for (size_t i = next_++; i < copies_.size(); i = next_++)
        copies_[i].copied = copyRange(copies_[i]);
}

void BlockCopyRun::wait() {
    work();
    threads_.clear();
}

bool finishBlockCopy(BlockCopy& c, WriteBackQueue& queue) {
    VolumeGuard v;
    if (!c.copied) {
        // A block made for the copy keeps no half-made file: it goes back
        // to having no backing, and the view path makes it.
        MM_DESCRIPTOR_BLOCK d{};
        if (c.fresh && v && getDescriptor(c.to, &d) && d.FileReference == 0 && d.FileOffset == 0) {
            d.FileOffset = MM_NEW_BLOCK_MARK;
            setDescriptor(c.to, d);
            unlink(blockFilePath(c.to).c_str());
        }
        return false;
    }
    // Unlocked as written now: on the disk before the queue is drained, or,
    // with the lazy writer, left to the sweeper like any modified block.
    Store& s = store();
    if (!s.diskStore)
        return true;
    if (s.settings.lazyWriter) {
        CacheNode* n = v ? s.cache.get(c.to, false) : nullptr;
        if (n && n->view)
            n->dirty = 1;
        else
            sync_file_range(c.target, static_cast<off64_t>(c.targetOffset), c.size,
                            SYNC_FILE_RANGE_WRITE);
        s.cache.release(n);
    } else {
        queue.add(c.target, c.targetOffset, c.size);
        c.target = -1;
    }
    return true;
}

} // namespace imagestore

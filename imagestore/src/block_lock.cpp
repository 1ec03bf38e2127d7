// Locking and unlocking blocks, write-back, handle checks and purges.
#include "store.h"
#include "store_trace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

namespace imagestore {

using platform::ipc::FileOpen;
using platform::ipc::mapFile;

namespace {

bool isHeaderTag(uint32_t owner) {
    return owner == MM_IMAGE_TAG || owner == MM_SELECTOR_TAG_UC || owner == MM_SELECTOR_TAG ||
           owner == MM_CONSTRUCTOR_TAG;
}

// In the store without folder a block's file may have been made without
// its space (its bytes written whole through the file take the space they
// need): the space is taken before a view of it is mapped, so that no
// write through the view can find the memory of the store full.
bool reserveBlockFile(const std::string& path, uint32_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int error = posix_fallocate(fd, 0, static_cast<off_t>(size));
    ::close(fd);
    errno = error;
    return error == 0;
}

// Maps the block's backing into the node. A block with a file of its own is
// created at its first lock (a leftover file of that name is replaced);
// a block inside another block's file is mapped at its offset.
bool mapBacking(MM_HANDLE handle, MM_DESCRIPTOR_BLOCK& d, CacheNode& n, bool overwrite) {
    platform::ipc::MapResult r;
    bool populated = false;
    if (d.FileReference == 0) {
        bool fresh = d.FileOffset == MM_NEW_BLOCK_MARK;
        std::string path = blockFilePath(handle);
        uint64_t length =
            isHeaderTag(d.Owner) && d.BlockSize > kHeaderBlockSize ? kHeaderBlockSize : d.BlockSize;
        platform::ipc::MapRequest rq{path, fresh ? FileOpen::CreateFresh : FileOpen::ExistingOnly,
                                     d.BlockSize, 0, length};
        if (!fresh && !store().diskStore && !reserveBlockFile(path, d.BlockSize)) {
            STORE_TRACE(1, "MM_AllocWindowsBlock() CreateFile failed %d\n", errno);
            return false;
        }
        if (fresh && length == d.BlockSize && !store().diskStore) {
            RecycledRegion kept =
                takeRecycledView({handle, d.Generation}, d.BlockSize, path, !overwrite);
            r.region = std::move(kept.view);
            populated = kept.populated;
        }
        if (!r.region)
            r = mapFile(rq);
        if (!r.region && fresh && r.error == ENOENT && createFoldersAlong(path))
            r = mapFile(rq);
        if (!r.region) {
            STORE_TRACE(1, "MM_AllocWindowsBlock() CreateFile failed %d\n", r.error);
            return false;
        }
        if (fresh) {
            d.FileOffset = 0;
            setDescriptor(handle, d);
        }
        n.size = isHeaderTag(d.Owner) ? kHeaderBlockSize : 0;
        n.fileHandle = handle;
        n.fresh = fresh;
    } else {
        r = mapFile(
            {blockFilePath(d.FileReference), FileOpen::ExistingOnly, 0, d.FileOffset, d.BlockSize});
        if (!r.region) {
            STORE_TRACE(1, "*** MapViewOfBlock() MapViewOfFile failed %ld\n", long(r.error));
            return false;
        }
        n.size = static_cast<uint32_t>(r.viewOffset + d.BlockSize);
        n.fileHandle = d.FileReference;
        n.fresh = false;
    }
    n.populated = populated;
    n.view = std::move(r.region);
    n.viewOffset = static_cast<uint32_t>(r.viewOffset);
    n.blockSize = d.BlockSize;
    return true;
}

// The file of the node's view, opened to write its bytes out; -1 for a
// block without a file of its own name (one that fell back to a mapping
// without a file), which is flushed through its view.
int openViewFile(const CacheNode& n, std::string& path) {
    if (n.fileHandle == 0)
        return -1;
    path = blockFilePath(n.fileHandle);
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool writeOutAndClose(int fd, const std::string& path) {
    const bool written = writeOut(fd, path, 0, 0);
    ::close(fd);
    return written;
}

} // namespace

bool writeBack(CacheNode& n) {
    if (!store().diskStore || !n.view)
        return true; // a store without folder has no file to write to
    // The view's modified pages are the file's: they are written through it.
    std::string path;
    const int fd = openViewFile(n, path);
    if (fd < 0)
        return n.view.flush(0, n.size, true) == 0;
    return writeOutAndClose(fd, path);
}

bool writeBackUnmapping(CacheNode& n) {
    if (!store().diskStore || !n.view || n.fileHandle == 0) {
        n.view.reset();
        return true;
    }
    std::string path;
    const int fd = openViewFile(n, path);
    if (fd < 0) {
        const bool flushed = n.view.flush(0, n.size, true) == 0;
        n.view.reset();
        return flushed;
    }
    // The view's modified pages pass to the file as it is unmapped.
    n.view.reset();
    return writeOutAndClose(fd, path);
}

namespace {

// Maps the pages of a leaf's view in one step at its first lock. In the
// store without folder the pages exist (their space was reserved when the
// file was made); in the disk store only a file made for this view is
// mapped for writing ahead, as its caller fills it: the pages of a file
// that holds data are left to be read in as they are touched. A failure
// only leaves the pages to their faults.
void populateView(CacheNode& n, uint32_t owner) {
    if (n.populated || isHeaderTag(owner) || !n.view)
        return;
    n.populated = true;
    if (store().diskStore && !n.fresh)
        return;
    ::madvise(n.view.data(), n.view.size(), MADV_POPULATE_WRITE);
}

} // namespace

namespace {

bool isSlotHeader(const MM_DESCRIPTOR_BLOCK& d) {
    return d.BlockSize != 0 && (isHeaderTag(d.Owner) || d.Owner == MM_EXTENDED_TAG);
}

bool isListedLocked(MM_HANDLE handle) {
    const MM_DISK_INFO* h = store().header;
    for (uint32_t i = 0; h && i < h->Images && i < kSlots; ++i) {
        if (getImageHandle(i) == handle)
            return true;
    }
    return false;
}

// The check with the volume held: tables are mapped or refreshed as needed.
bool isValidHandleLocked(MM_HANDLE handle) {
    if (handle == 0)
        return false;
    const MM_DESCRIPTOR_BLOCK* d = descriptorEntry(handle);
    if (d && isSlotHeader(*d))
        return true;
    return handle == store().defaultImage || isListedLocked(handle);
}

} // namespace

bool isValidHandle(MM_HANDLE handle) {
    if (handle == 0)
        return false;
    MM_DESCRIPTOR_BLOCK d{};
    if (peekDescriptor(handle, &d) && isSlotHeader(d))
        return true;
    return handle == store().defaultImage;
}

bool isAnySelector(MM_HANDLE handle) {
    MM_DESCRIPTOR_BLOCK d{};
    return peekDescriptor(handle, &d) && d.BlockSize != 0 &&
           (d.Owner == MM_SELECTOR_TAG_UC || d.Owner == MM_SELECTOR_TAG);
}

bool isSelectorImage(MM_HANDLE handle) {
    MM_DESCRIPTOR_BLOCK d{};
    return peekDescriptor(handle, &d) && d.BlockSize != 0 && d.Owner == MM_SELECTOR_TAG;
}

bool isConstructorImage(MM_HANDLE handle) {
    MM_DESCRIPTOR_BLOCK d{};
    return peekDescriptor(handle, &d) && d.BlockSize != 0 && d.Owner == MM_CONSTRUCTOR_TAG;
}

bool isBlockOfImage(MM_HANDLE handle, MM_IMAGE_HANDLE image) {
    STORE_ASSERT((image & 0x000fffff) == 0);
    return slotOf(handle) == slotOf(image);
}

// Moves n bytes between the buffer and the file at `at`, all of them.
bool transferAll(int fd, char* p, size_t n, off_t at, BlockFileCopy direction) {
    while (n > 0) {
        const ssize_t w =
            direction == BlockFileCopy::IntoBlock ? ::pwrite(fd, p, n, at) : ::pread(fd, p, n, at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return true;
}

namespace {

// Where a block's bytes are copied from or to, found under the volume.
enum class FileCopyPlan { Failed, NoView, Zeros, File };

// The file of a copy that goes through it, with the lock taken for it.
struct FileCopyTarget {
    std::string path;
    int fd = -1;
    off_t offset = 0;
    uint32_t generation = 0; // of the block's slot, whose lock count was raised
    bool sync = false;       // written to the disk before the copy returns
};

// Opens the block's file for the copy and takes the block's lock as MM_Lock
// does. A block never made gets its file here, with its space reserved, and
// loses its new-block mark as at its first lock: a lock in this or another
// process that comes while the bytes arrive maps that file, and a deletion
// waits for the lock as it would for MM_Lock's.
FileCopyPlan prepareFileCopy(MM_HANDLE handle, uint32_t offset, uint32_t count, bool intoBlock,
                             bool reuseWhole, FileCopyTarget& t) {
    const uint64_t size = uint64_t{offset} + count;
    VolumeGuard v;
    if (!v)
        return FileCopyPlan::Failed;
    Store& s = store();
    // With the lazy writer, and while a creation defers its write-backs, a
    // block written "now" is left modified in its view for a later
    // write-back of every modified view, which bytes written to the file
    // would escape. A store without folder writes nothing back.
    if (intoBlock && s.diskStore && (s.settings.lazyWriter || DeferredWriteBack::active()))
        return FileCopyPlan::NoView;
    if (!isValidHandleLocked(handle & ~MM_BLOCK_MASK))
        return FileCopyPlan::Failed;
    const uint32_t slot = slotOf(handle);
    MM_DESCRIPTOR_BLOCK* d = descriptorEntry(handle);
    MM_DESCRIPTOR_BLOCK* p = descriptorEntry(slot);
    if (!d || d->BlockSize == 0 || !p || size > d->BlockSize || isHeaderTag(d->Owner))
        return FileCopyPlan::NoView;
    if (d->FileOffset == MM_NEW_BLOCK_MARK) {
        if (d->FileReference != 0)
            return FileCopyPlan::NoView;
        // Never made, so no process holds a view of it.
        if (!intoBlock)
            return FileCopyPlan::Zeros;
        // The bytes that follow fill the whole file; in the store without
        // folder they take its space as they arrive (a view mapped later
        // reserves it), outside the store's lock.
        // A file kept from a freed block of the size has its pages already:
        // bytes that cover it whole go there, unzeroed, as no one reads the
        // block before they are written.
        t.path = blockFilePath(handle);
        const bool whole = reuseWhole && offset == 0 && count == d->BlockSize;
        if (whole && !s.diskStore &&
            takeRecycledFileToOverwrite({handle, d->Generation}, d->BlockSize, t.path)) {
            t.fd = ::open(t.path.c_str(), O_WRONLY | O_CLOEXEC);
            if (t.fd < 0) {
                unlink(t.path.c_str());
                return FileCopyPlan::NoView;
            }
        } else {
            const BlockFileSpace space =
                s.diskStore ? BlockFileSpace::Reserved : BlockFileSpace::Sparse;
            if (!createBlockFile(handle, d->BlockSize, space, t.fd))
                return FileCopyPlan::NoView; // the lock makes it, or traces why not
        }
        d->FileOffset = 0;
        t.offset = 0;
    } else {
        // A view of the block in this process shares the file's pages, so
        // it sees what is written to the file; only a view locked here now
        // keeps the copy on it.
        if (CacheNode* n = s.cache.get(handle, false)) {
            const bool locked = n->locks > 0;
            s.cache.release(n);
            if (locked)
                return FileCopyPlan::NoView;
        }
        t.path = blockFilePath(d->FileReference == 0 ? handle : d->FileReference);
        t.offset = d->FileReference == 0 ? 0 : static_cast<off_t>(d->FileOffset);
        // A block without a file of its own name (one that fell back to a
        // mapping without a file) is reached through its view.
        t.fd = ::open(t.path.c_str(), (intoBlock ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (t.fd < 0)
            return FileCopyPlan::NoView;
    }
    t.generation = p->Generation;
    t.sync = intoBlock && s.diskStore;
    p->Owner += 1; // LockCount, as MM_Lock
    ledgerLocked(slot, t.generation);
    return FileCopyPlan::File;
}

// The copy through the block's file: `transfer` moves the bytes at the
// block's offset in the opened file; `zeros` gives a block never made to a
// read, false when it could not.
template <class Transfer, class Zeros>
FileCopyResult copyThroughBlockFile(MM_HANDLE handle, uint32_t offset, uint32_t size,
                                    bool intoBlock, bool reuseWhole, Transfer transfer,
                                    Zeros zeros) {
    const uint32_t slot = slotOf(handle);
    FileCopyTarget t;
    switch (prepareFileCopy(handle, offset, size, intoBlock, reuseWhole, t)) {
    case FileCopyPlan::Failed:
        return FileCopyResult::Failed;
    case FileCopyPlan::NoView:
        return FileCopyResult::NoView;
    case FileCopyPlan::Zeros:
        return zeros() ? FileCopyResult::Copied : FileCopyResult::Failed;
    case FileCopyPlan::File:
        break;
    }
    const bool written = // or read
        transfer(t.fd, t.offset + off_t{offset}) &&
        (!t.sync || writeOut(t.fd, t.path, uint64_t(t.offset) + offset, size));
    const int error = errno;
    ::close(t.fd);
    {
        VolumeGuard v;
        MM_DESCRIPTOR_BLOCK* p = v ? descriptorEntry(slot) : nullptr;
        if (p && p->BlockSize != 0 && p->Generation == t.generation && p->Owner > 0) {
            p->Owner -= 1;
            ledgerUnlocked(slot, t.generation, 1);
        }
    }
    if (!written)
        STORE_TRACE(1, "*** %s of %s failed %d\n", intoBlock ? "Write" : "Read", t.path.c_str(),
                    error);
    if (t.sync)
        syncWrittenOutWhenDue();
    return written ? FileCopyResult::Copied : FileCopyResult::Failed;
}

// How a copy between two files moves its bytes, the fastest the two files
// allow first.
enum class FileTransfer { ByRange, BySplice, ByBuffer };

// A pipe for bytes spliced from one file into another, closed when it goes.
class SplicePipe {
public:
    SplicePipe() = default;
    SplicePipe(const SplicePipe&) = delete;
    SplicePipe& operator=(const SplicePipe&) = delete;
    ~SplicePipe() { close(); }
    bool open() {
        if (ends_[0] >= 0)
            return true;
        if (::pipe2(ends_, O_CLOEXEC) != 0)
            return false;
        // Larger pieces take fewer calls; a smaller pipe works all the same.
        ::fcntl(ends_[1], F_SETPIPE_SZ, 1 << 20);
        return true;
    }
    void close() {
        for (int& end : ends_) {
            if (end >= 0)
                ::close(end);
            end = -1;
        }
    }
    int in() const { return ends_[1]; }
    int out() const { return ends_[0]; }

private:
    int ends_[2] = {-1, -1};
};

// Moves up to n bytes of the source from `from` on into the file at `at`
// through the pipe, neither file's position moved: the bytes the file took,
// 0 at the source's end, -1 with errno when nothing was moved. Bytes left
// in the pipe by a write cut short are dropped with the pipe, to be read
// from the source again.
ssize_t spliceThrough(SplicePipe& pipe, int source, off_t from, int fd, off_t at, size_t n) {
    if (!pipe.open())
        return -1;
    loff_t in = from;
    const ssize_t got = ::splice(source, &in, pipe.in(), nullptr, n, SPLICE_F_MOVE);
    if (got <= 0)
        return got;
    ssize_t written = 0;
    loff_t out = at;
    while (written < got) {
        const ssize_t w = ::splice(pipe.out(), nullptr, fd, &out,
                                   static_cast<size_t>(got - written), SPLICE_F_MOVE);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            const int error = w == 0 ? EIO : errno;
            pipe.close();
            if (written > 0)
                return written;
            errno = error;
            return -1;
        }
        written += w;
    }
    return written;
}

// Moves n bytes of the source file from `from` on into the file at `at`:
// copy_file_range where both files allow it, else spliced through a pipe
// (files on two file systems), else through a buffer. Neither file's
// position moves. False when the source holds fewer bytes.
bool transferFromFile(int source, off_t from, int fd, off_t at, size_t n) {
    FileTransfer way = FileTransfer::ByRange;
    SplicePipe pipe;
    std::vector<char> buffer;
    while (n > 0) {
        ssize_t w = -1;
        switch (way) {
        case FileTransfer::ByRange: {
            loff_t in = from, out = at;
            w = ::copy_file_range(source, &in, fd, &out, n, 0);
            break;
        }
        case FileTransfer::BySplice:
            w = spliceThrough(pipe, source, from, fd, at, n);
            break;
        case FileTransfer::ByBuffer:
            buffer.resize(std::min<size_t>(n, size_t{1} << 20));
            w = ::pread(source, buffer.data(), std::min(n, buffer.size()), from);
            if (w > 0 && !transferAll(fd, buffer.data(), static_cast<size_t>(w), at,
                                      BlockFileCopy::IntoBlock))
                return false;
            break;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && way != FileTransfer::ByBuffer &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            way = way == FileTransfer::ByRange ? FileTransfer::BySplice : FileTransfer::ByBuffer;
            continue;
        }
        if (w <= 0)
            return false;
        from += w;
        at += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Writes n zero bytes into the file at `at`.
bool writeZeros(int fd, off_t at, size_t n) {
    std::vector<char> zeros(std::min<size_t>(n, size_t{1} << 20), 0);
    while (n > 0) {
        const size_t k = std::min(n, zeros.size());
        if (!transferAll(fd, zeros.data(), k, at, BlockFileCopy::IntoBlock))
            return false;
        at += static_cast<off_t>(k);
        n -= k;
    }
    return true;
}

} // namespace

FileCopyResult copyBlockFile(MM_HANDLE handle, void* buffer, uint32_t size, BlockFileCopy direction,
                             uint32_t offset) {
    return copyThroughBlockFile(
        handle, offset, size, direction == BlockFileCopy::IntoBlock, true,
        [&](int fd, off_t at) {
            return transferAll(fd, static_cast<char*>(buffer), size, at, direction);
        },
        [&] {
            std::memset(buffer, 0, size);
            return true;
        });
}

FileCopyResult copyFileIntoBlock(MM_HANDLE handle, int source, uint64_t sourceOffset, uint32_t size,
                                 uint32_t offset) {
    // A copy cut short by its source would leave a reused file's old bytes
    // in the block: the block gets a file of its own.
    return copyThroughBlockFile(
        handle, offset, size, true, false,
        [&](int fd, off_t at) {
            return transferFromFile(source, static_cast<off_t>(sourceOffset), fd, at, size);
        },
        [] { return true; });
}

FileCopyResult copyBlockIntoFile(MM_HANDLE handle, uint32_t offset, uint32_t size, int target,
                                 uint64_t targetOffset) {
    const auto at = static_cast<off_t>(targetOffset);
    return copyThroughBlockFile(
        handle, offset, size, false, false,
        [&](int fd, off_t from) { return transferFromFile(fd, from, target, at, size); },
        [&] { return writeZeros(target, at, size); });
}

bool createBlockBacking(MM_HANDLE handle) {
    VolumeGuard v;
    if (!v)
        return false;
    MM_DESCRIPTOR_BLOCK* d = descriptorEntry(handle);
    if (!d || d->BlockSize == 0)
        return false;
    if (d->FileOffset != MM_NEW_BLOCK_MARK || d->FileReference != 0 || isHeaderTag(d->Owner))
        return true;
    int fd = -1;
    if (!createBlockFile(handle, d->BlockSize, BlockFileSpace::Sparse, fd)) {
        STORE_TRACE(1, "MM_AllocWindowsBlock() CreateFile failed %d\n", errno);
        return false;
    }
    ::close(fd);
    d->FileOffset = 0;
    return true;
}

void reserveBlockSpace(MM_HANDLE handle) {
    const int fd = ::open(blockFilePath(handle).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The length stays as it is: should the block have been freed and its
    // handle taken again meanwhile, the new block's file is only given its
    // space.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, st.st_size);
    ::close(fd);
}

void* lockBlock(MM_HANDLE handle, bool populate, bool overwrite) {
    if (handle == 0)
        return nullptr;
    VolumeGuard v;
    if (!v)
        return nullptr;
    Store& s = store();
    MM_HANDLE image = handle & ~MM_BLOCK_MASK;
    uint32_t slot = slotOf(handle);
    if (!isValidHandleLocked(image))
        return nullptr;
    MM_DESCRIPTOR_BLOCK* d = descriptorEntry(handle);
    MM_DESCRIPTOR_BLOCK* p = descriptorEntry(slot);
    if (!d || d->BlockSize == 0 || !p)
        return nullptr;
    CacheNode* n = s.cache.get(handle, true);
    if (!n)
        return nullptr;
    if (n->view && (n->slotGeneration != p->Generation || n->blockGeneration != d->Generation)) {
        // The slot or the entry was freed and taken again since this
        // process mapped it: the view shows the old block.
        if (n->locks > 0) {
            STORE_TRACE(1, "*** MM_Lock() Handle (%x) names a block freed while locked\n", handle);
            s.cache.release(n);
            return nullptr;
        }
        n->dirty = 0;
        s.cache.evict(n);
    }
    if (!n->view) {
        MM_DESCRIPTOR_BLOCK copy = *d;
        if (!mapBacking(handle, copy, *n, overwrite)) {
            s.cache.release(n);
            return nullptr;
        }
        // Mapping may have remapped tables: take the entries again.
        d = descriptorEntry(handle);
        p = descriptorEntry(slot);
        if (!d || !p) {
            s.cache.release(n);
            return nullptr;
        }
        n->slotGeneration = p->Generation;
        n->blockGeneration = d->Generation;
    }
    n->locks += 1;
    p->Owner += 1; // LockCount
    ledgerLocked(slot, p->Generation);
    STORE_TRACE(2, "MM_Lock()  Handle (%x) Lock Count (%d)\n", handle, int(p->Owner));
    if (populate)
        populateView(*n, d->Owner);
    void* result = n->address();
    s.cache.release(n);
    return result;
}

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API void* MM_Lock(MM_HANDLE handle, int32_t) {
    return guarded<void*>(nullptr, [&]() -> void* { return lockBlock(handle, true); });
}

extern "C" IMAGESTORE_API void* MM_LockNewLeafToOverwrite(MM_HANDLE leaf) {
    return guarded<void*>(nullptr, [&]() -> void* {
        const Store& s = store();
        if (leaf == 0 || s.diskStore || !s.shm)
            return nullptr;
        // One hold of the volume from the test to the lock: no other thread
        // makes the leaf or takes the kept view in between.
        VolumeGuard v;
        MM_DESCRIPTOR_BLOCK d{};
        if (!v || !getDescriptor(leaf, &d) || d.BlockSize == 0 || d.FileReference != 0 ||
            d.FileOffset != MM_NEW_BLOCK_MARK || !hasRecycledView(d.BlockSize))
            return nullptr;
        return lockBlock(leaf, true, true);
    });
}

namespace {

// The end of a use of a mapped block with the unlock mode: a modified
// view is marked or written back.
void finishUse(Store& s, CacheNode* n, int32_t mode) {
    bool writeNow = false;
    if (mode == MM_UNLOCK_WRITTEN_NOW) {
        if (s.settings.lazyWriter || DeferredWriteBack::active())
            n->dirty = 1;
        else
            writeNow = true;
    } else if (mode == MM_UNLOCK_WRITTEN_LATER) {
        n->dirty = 1;
    }
    if (n->locks == 0 && n->dirty && n->size > 65536 && freePhysicalMemory() < kLowMemory)
        writeNow = true;
    if (writeNow) {
        // In the disk store a view whose last lock ends is written back
        // as it is evicted; the next lock maps it again.
        if (n->locks == 0 && s.diskStore) {
            n->dirty = 1;
            s.cache.evict(n);
        } else {
            writeBack(*n);
        }
        n->dirty = 0;
    }
    s.cache.release(n);
}

int32_t unlockBlock(MM_HANDLE handle, int32_t mode) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (handle == 0)
            return 0;
        VolumeGuard v;
        if (!v)
            return 0;
        Store& s = store();
        uint32_t slot = slotOf(handle);
        const MM_DESCRIPTOR_BLOCK* d = descriptorEntry(handle);
        MM_DESCRIPTOR_BLOCK* p = descriptorEntry(slot);
        if (!p)
            return 0;
        CacheNode* n = s.cache.get(handle, false);
        if (!n)
            return 0;
        if (n->locks == 0) {
            STORE_TRACE(1, "MM_Unlock() 2  Handle (%x) Lock Count (%d) block is not locked\n",
                        handle, int(p->Owner));
            s.cache.release(n);
            return 0;
        }
        STORE_ASSERT(n->view.data() != nullptr);
        n->locks -= 1;
        // The lock was counted on the slot as it was when it was taken: a
        // slot freed and taken again meanwhile has a count of its own.
        if (p->BlockSize != 0 && n->slotGeneration == p->Generation && p->Owner > 0) {
            p->Owner -= 1;
            ledgerUnlocked(slot, p->Generation, 1);
            STORE_TRACE(2, "MM_Unlock() 2  Handle (%x) Lock Count (%d)\n", handle, int(p->Owner));
        }
        if (!d || d->BlockSize == 0 || n->slotGeneration != p->Generation ||
            n->blockGeneration != d->Generation) {
            // Another process freed the block while it was locked here.
            STORE_TRACE(1, "*** MM_Unlock() Handle (%x) names a block freed while locked\n",
                        handle);
            if (n->locks == 0) {
                n->dirty = 0;
                s.cache.evict(n);
            }
            s.cache.release(n);
            return 0;
        }
        finishUse(s, n, mode);
        return 1;
    });
}

} // namespace

namespace imagestore {

void* beginBriefAccess(MM_HANDLE handle, bool populate, uint32_t* generation) {
    if (handle == 0 || !volumeHeldHere())
        return nullptr;
    Store& s = store();
    if (!isValidHandleLocked(handle & ~MM_BLOCK_MASK))
        return nullptr;
    const MM_DESCRIPTOR_BLOCK* d = descriptorEntry(handle);
    const MM_DESCRIPTOR_BLOCK* p = descriptorEntry(slotOf(handle));
    if (!d || d->BlockSize == 0 || !p)
        return nullptr;
    CacheNode* n = s.cache.get(handle, false);
    if (!n)
        return nullptr;
    if (!n->view || n->slotGeneration != p->Generation || n->blockGeneration != d->Generation ||
        (populate && !n->populated && !isHeaderTag(d->Owner))) {
        s.cache.release(n);
        return nullptr;
    }
    n->locks += 1;
    *generation = n->blockGeneration;
    void* result = n->address();
    s.cache.release(n);
    return result;
}

void endBriefAccess(MM_HANDLE handle, uint32_t generation, int32_t mode) {
    Store& s = store();
    CacheNode* n = s.cache.get(handle, false);
    if (!n)
        return;
    // A block freed during the access took its view with it.
    if (n->locks == 0 || n->blockGeneration != generation) {
        s.cache.release(n);
        return;
    }
    n->locks -= 1;
    finishUse(s, n, mode);
}

} // namespace imagestore

extern "C" IMAGESTORE_API int32_t MM_Unlock(MM_HANDLE handle, int32_t mode) {
    const int32_t unlocked = unlockBlock(handle, mode);
    syncWrittenOutWhenDue();
    return unlocked;
}

extern "C" IMAGESTORE_API int32_t MM_PageLock(MM_HANDLE) {
    return 1;
}
extern "C" IMAGESTORE_API int32_t MM_PageUnlock(MM_HANDLE) {
    return 1;
}

extern "C" IMAGESTORE_API uint32_t MM_GetHandleSize(MM_HANDLE handle) {
    return guarded<uint32_t>(0, [&]() -> uint32_t {
        if (handle == 0)
            return 0;
        VolumeGuard v;
        MM_DESCRIPTOR_BLOCK d{};
        if (!v || slotOf(handle) == 0 || !getDescriptor(handle, &d))
            return 0;
        return d.BlockSize;
    });
}

extern "C" IMAGESTORE_API int32_t MM_IsValidHandle(MM_HANDLE handle) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        MM_DISK_INFO* h = peekVolume();
        if (!h || handle == 0)
            return 0;
        if (isValidHandle(handle))
            return 1;
        for (uint32_t i = 0; i < h->Images && i < kSlots; ++i) {
            if (getImageHandle(i) == handle)
                return 1;
        }
        STORE_ASSERT(h == store().header);
        // A table this process has not mapped yet, or one another process
        // changed since: look again with the volume held.
        VolumeGuard v;
        return v && isValidHandleLocked(handle) ? 1 : 0;
    });
}

extern "C" IMAGESTORE_API int32_t MM_IsValidImageHandle(MM_HANDLE handle) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (handle == 0 || blockOf(handle) != 0 || !MM_IsValidHandle(handle))
            return 0;
        VolumeGuard v;
        if (!v)
            return 0;
        for (uint32_t i = 0; i < v.header()->Images && i < kSlots; ++i) {
            if (getImageHandle(i) == handle)
                return static_cast<int32_t>(i + 1);
        }
        return 0;
    });
}

namespace {

// Files of dirty views unmapped by a purge, each synchronised once: their
// write-backs all start before the first is waited for.
class GatheredWriteBacks {
public:
    static constexpr size_t kMaxFiles = 64; // open at once
    GatheredWriteBacks() = default;
    GatheredWriteBacks(const GatheredWriteBacks&) = delete;
    GatheredWriteBacks& operator=(const GatheredWriteBacks&) = delete;
    ~GatheredWriteBacks() { sync(); }

    // Unmaps the unlocked view and keeps its file for the sync; false when
    // the file cannot be opened (the view is then left as it is).
    bool add(BlockCache& cache, CacheNode& n) {
        auto it = files_.find(n.fileHandle);
        if (it == files_.end()) {
            if (files_.size() >= kMaxFiles)
                sync();
            const int fd = ::open(blockFilePath(n.fileHandle).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            files_.emplace(n.fileHandle, fd);
        }
        n.dirty = 0;
        cache.unmap(&n);
        return true;
    }
    void sync() {
        WriteBackQueue queue;
        for (const auto& [file, fd] : files_)
            queue.add(fd, 0, 0);
        files_.clear();
        queue.drain();
    }

private:
    std::map<MM_HANDLE, int> files_;
};

void purge(bool dirtyToo) {
    VolumeGuard v;
    if (!v)
        return;
    Store& s = store();
    std::vector<MM_HANDLE> handles;
    s.cache.forEach([&](CacheNode& n) { handles.push_back(n.blockHandle); });
    GatheredWriteBacks gathered;
    for (MM_HANDLE h : handles) {
        CacheNode* n = s.cache.get(h, false);
        if (!n)
            continue;
        if (dirtyToo) {
            // In the disk store an unlocked view goes anyway: it is unmapped
            // first and its file synchronised with the others.
            const bool unmapped = n->dirty && n->view && n->locks == 0 && s.diskStore &&
                                  n->fileHandle != 0 && gathered.add(s.cache, *n);
            if (!unmapped && n->dirty && n->view) {
                writeBack(*n);
                n->dirty = 0;
            }
            if (n->locks > 0)
                STORE_TRACE(1, "MM_PurgeDirtyBlocks() block %lu is locked\n",
                            static_cast<unsigned long>(h));
            else if (s.diskStore)
                s.cache.evict(n);
        } else if (!n->dirty && n->locks == 0 && s.diskStore) {
            s.cache.evict(n);
        }
        s.cache.release(n);
    }
}

} // namespace

extern "C" IMAGESTORE_API void MM_PurgeCleanBlocks(void) {
    guarded<int>(0, [] {
        purge(false);
        return 0;
    });
}

extern "C" IMAGESTORE_API void MM_PurgeDirtyBlocks(void) {
    guarded<int>(0, [] {
        purge(true);
        return 0;
    });
    syncWrittenOutWhenDue();
}

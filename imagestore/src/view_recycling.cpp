// Views of deleted blocks kept for new blocks of their size. In the store
// without folder every block is a file of its own, mapped when first
// locked: an image read only to be copied and deleted (a file of a series)
// makes, maps, unmaps and removes a header, root, index, LUT, map and leaf
// block each time, and each mapping, unmapping and page of a new file costs
// more than the block's bytes. A block's view outlives its block here
// instead, its file renamed to a name of this process, and becomes the view
// of the next new block of the same size, renamed to that block's name and
// zeroed. The file of a leaf never mapped here (its bytes written through
// the file) is kept alike, without a view until a new block takes it.
// The files of a freed image are named at once for the same blocks of the
// free slot the next new image will most likely take: when it does, each of
// its blocks finds its file under its own name, and a new image costs no
// rename. A name of a slot that some process took meanwhile is used only
// once the file under it is known to be still the one kept.
#include "store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace imagestore {

namespace {

// A block up to a page has its one page mapped whenever it is used.
constexpr uint32_t kRecycledPageSize = 4096;
// A block up to this size (a leaf index block, say) is zeroed through its
// view, which maps its pages once for the view's life: each later block
// that takes the view is zeroed there with no call to the system. So is a
// larger one whose pages are all mapped in the view already. Any other is
// zeroed through its file, so that the many pages of its view that its
// next block may never touch stay unmapped. (Giving the pages back to the
// system instead would unmap them in every process, which costs more.)
constexpr uint32_t kZeroedInViewSize = 64u << 10;
// Up to the plane of a 4096 x 4096 float image, and several of them: a
// result made again and again (an operation repeated, a filter run on one
// plane after another, a series converted plane by plane) finds its pages
// there whatever its size below that, so the cost of a new image grows with
// its bytes without a step, and a run of calls does not alternate between
// one that finds a kept view and one that maps its pages anew.
constexpr uint32_t kRecycledViewMaxSize = 64u << 20;
constexpr size_t kRecycledViewsKept = 16;
constexpr uint64_t kRecycledBytesKept = 128u << 20;

bool zeroThroughFile(const std::string& path, uint32_t size) {
    static const std::vector<char> zeros(64 * 1024, 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    for (uint32_t at = 0; ok && at < size;) {
        const size_t n = std::min<size_t>(zeros.size(), size - at);
        const ssize_t w = ::pwrite(fd, zeros.data(), n, static_cast<off_t>(at));
        ok = w > 0;
        at += ok ? static_cast<uint32_t>(w) : 0;
    }
    ::close(fd);
    return ok;
}

struct RecycledView {
    // Empty for the file of a block never mapped here.
    platform::ipc::MappedRegion view;
    // Every page of the view is mapped already.
    bool populated = false;
    uint32_t size = 0;
    std::string path;
    // The block whose file name the kept file carries (0: a name of this
    // process), the generation of that block's slot when it was named (the
    // slot was free then) and the file's inode, to know the file again.
    MM_HANDLE named = 0;
    uint32_t slotGeneration = 0;
    uint64_t inode = 0;
};

// The slot whose block names the files kept while a slot is freed take, and
// its generation then; slot 0 while none is being freed.
struct NamingSlot {
    uint32_t slot = 0;
    uint32_t generation = 0;
};
NamingSlot namingSlot;

// Changed under the data mutex only; never destroyed, as the store may be
// closed by an exit handler that runs after static destructors.
std::deque<RecycledView>& recycledViews() {
    static auto* views = new std::deque<RecycledView>;
    return *views;
}

// The start of the names of the kept files of process `pid`.
std::string recycledPrefixOf(long pid) {
    return "MMRecycled" + std::to_string(pid) + "_";
}

std::string recycledViewPath() {
    static uint32_t counter = 0;
    return store().shm->path() + recycledPrefixOf(static_cast<long>(getpid())) +
           std::to_string(++counter);
}

// The node's view shows the block the descriptors name now, in its own
// file (one mapped before the slot or entry was taken anew shows an older
// block, whose file is gone or another's), and no process holds a lock in
// the slot: a view locked elsewhere would go on writing into the file once
// it belongs to another block.
bool viewOfCurrentBlock(const CacheNode& n) {
    MM_DESCRIPTOR_BLOCK d{}, p{};
    return getDescriptor(n.blockHandle, &d) && getDescriptor(slotOf(n.blockHandle), &p) &&
           p.Owner == 0 && d.BlockSize == n.blockSize && d.FileReference == 0 &&
           n.slotGeneration == p.Generation && n.blockGeneration == d.Generation;
}

// Whether the file under the name of block `named` is the kept file of
// `inode`: no block of the name was made since, and the file is that one.
bool keptFileUnderName(MM_HANDLE named, uint64_t inode) {
    const MM_DESCRIPTOR_BLOCK* p = descriptorEntry(slotOf(named));
    if (p && p->BlockSize != 0) {
        const MM_DESCRIPTOR_BLOCK* d = descriptorEntry(named);
        if (d && d->BlockSize != 0 && d->FileOffset != MM_NEW_BLOCK_MARK)
            return false;
    }
    struct stat st {};
    return statStoreFile(blockFilePath(named), &st) == 0 &&
           static_cast<uint64_t>(st.st_ino) == inode;
}

// Whether the file under the kept file's name is still the one kept, so
// that it may be renamed or removed: always for a name of this process; for
// a block's name, while its slot was not taken since it was named, or else
// while the file there is still the kept one.
bool ownsName(const RecycledView& kept) {
    if (kept.named == 0)
        return true;
    const MM_DESCRIPTOR_BLOCK* p = descriptorEntry(slotOf(kept.named));
    if (p && p->BlockSize == 0 && p->Generation == kept.slotGeneration)
        return true;
    return keptFileUnderName(kept.named, kept.inode);
}

// Writes the kept files under block names into this process's ledger.
void recordKeptNames() {
    std::array<KeptName, kKeptNamesInLedger> names{};
    size_t n = 0;
    for (const RecycledView& kept : recycledViews()) {
        if (kept.named != 0 && n < names.size())
            names[n++] = KeptName{kept.named, 0, kept.inode};
    }
    ledgerKeptNames(names.data(), n);
}

// Records the kept names again when the scope ends, however it ends.
struct KeptNamesRecord {
    KeptNamesRecord() = default;
    KeptNamesRecord(const KeptNamesRecord&) = delete;
    KeptNamesRecord& operator=(const KeptNamesRecord&) = delete;
    ~KeptNamesRecord() { recordKeptNames(); }
};

// Removes the kept file unless its name went to a file of another block.
void removeKeptFile(const RecycledView& kept) {
    if (ownsName(kept))
        unlink(kept.path.c_str());
}

bool slotNamesKeptFile(uint32_t slot) {
    const auto& views = recycledViews();
    return std::any_of(views.begin(), views.end(), [&](const RecycledView& kept) {
        return kept.named != 0 && slotOf(kept.named) == slot;
    });
}

// The free slot a new image takes next, searched as a new image searches
// (behind the slot taken last, then from slot 2), passing over `freeing`
// and slots whose names kept files carry already (an image made before
// takes those); 0 when there is none.
uint32_t nextFreeSlot(uint32_t freeing) {
    const Store& s = store();
    const MM_DESCRIPTOR_BLOCK* p = s.slotTables.empty() ? nullptr : s.slotTables[0].entries();
    if (!p || !s.header)
        return 0;
    const auto usable = [&](uint32_t slot) {
        return slot != freeing && p[slot].BlockSize == 0 && !slotNamesKeptFile(slot);
    };
    const uint32_t last = s.header->LastHandle;
    const uint32_t first = last < (1u << MM_SLOT_SHIFT) ? 2 : slotOf(last) + 1;
    for (uint32_t slot = first; slot < kSlots; ++slot) {
        if (usable(slot))
            return slot;
    }
    for (uint32_t slot = 2; slot < first && slot < kSlots; ++slot) {
        if (usable(slot))
            return slot;
    }
    return 0;
}

} // namespace

KeptFileNames::KeptFileNames(uint32_t freeing) {
    const Store& s = store();
    if (s.diskStore || !s.shm || !ledgerRecordsKeptNames())
        return;
    const uint32_t slot = nextFreeSlot(freeing);
    const MM_DESCRIPTOR_BLOCK* p = slot != 0 ? descriptorEntry(slot) : nullptr;
    if (p)
        namingSlot = NamingSlot{slot, p->Generation};
}

KeptFileNames::~KeptFileNames() {
    namingSlot = NamingSlot{};
}

uint32_t slotForKeptNames() {
    return namingSlot.slot;
}

bool recyclableView(const CacheNode& node) {
    const Store& s = store();
    return !s.diskStore && s.shm && node.view && node.locks == 0 && node.viewOffset == 0 &&
           node.fileHandle == node.blockHandle && node.blockSize != 0 &&
           node.blockSize <= kRecycledViewMaxSize && node.view.size() == node.blockSize &&
           viewOfCurrentBlock(node);
}

namespace {

// Keeps the file at `path` of `block` and its view (none when the block was
// never mapped here), the file renamed to the name of the same block of the
// slot a new image takes next while a slot is freed, else to a name of this
// process, making room among the kept views first; false (the view left to
// the caller) when the file is not the block's size or cannot be renamed.
bool keepView(platform::ipc::MappedRegion& view, bool populated, uint32_t size,
              const std::string& path, MM_HANDLE block) {
    KeptNamesRecord record;
    auto& views = recycledViews();
    uint64_t bytes = size;
    for (const RecycledView& kept : views)
        bytes += kept.size;
    while (!views.empty() && (views.size() >= kRecycledViewsKept || bytes > kRecycledBytesKept)) {
        bytes -= views.front().size;
        removeKeptFile(views.front());
        views.pop_front();
    }
    // Only a file of the block's own size can become a new block's file.
    struct stat st {};
    if (statStoreFile(path, &st) != 0 || static_cast<uint64_t>(st.st_size) != size)
        return false;
    RecycledView kept;
    if (namingSlot.slot != 0) {
        kept.named = slotHandle(namingSlot.slot) | blockOf(block);
        kept.slotGeneration = namingSlot.generation;
        kept.inode = static_cast<uint64_t>(st.st_ino);
        kept.path = blockFilePath(kept.named);
    } else {
        kept.path = recycledViewPath();
    }
    if (renameStoreFile(path, kept.path) != 0)
        return false;
    kept.size = size;
    kept.populated = populated && view;
    kept.view = std::move(view);
    views.push_back(std::move(kept));
    return true;
}

} // namespace

bool recycleView(CacheNode& node) {
    if (!recyclableView(node))
        return false;
    return keepView(node.view, node.populated, node.blockSize, blockFilePath(node.blockHandle),
                    node.blockHandle);
}

bool recycleUnmappedBlock(MM_HANDLE handle, const MM_DESCRIPTOR_BLOCK& d) {
    const Store& s = store();
    if (s.diskStore || !s.shm || d.BlockSize <= kRecycledPageSize ||
        d.BlockSize > kRecycledViewMaxSize || d.FileReference != 0 ||
        d.FileOffset == MM_NEW_BLOCK_MARK)
        return false;
    platform::ipc::MappedRegion none;
    return keepView(none, false, d.BlockSize, blockFilePath(handle), handle);
}

bool hasRecycledView(uint32_t size) {
    const auto& views = recycledViews();
    return std::any_of(views.begin(), views.end(),
                       [&](const RecycledView& kept) { return kept.size == size; });
}

bool recycledFilesServe(uint32_t headerSize, uint32_t leafSize, uint64_t leaves) {
    const auto& views = recycledViews();
    uint64_t sameLeaf = 0;
    bool header = false;
    for (const RecycledView& kept : views) {
        if (!header && kept.size == headerSize)
            header = true;
        else if (kept.size == leafSize)
            ++sameLeaf;
    }
    return header && sameLeaf >= leaves;
}

void moveKeptFilesOffName(MM_HANDLE block) {
    bool moved = false;
    for (RecycledView& kept : recycledViews()) {
        if (kept.named != block || !ownsName(kept))
            continue;
        std::string own = recycledViewPath();
        if (renameStoreFile(kept.path, own) == 0) {
            kept.path = std::move(own);
            kept.named = 0;
            kept.inode = 0;
            moved = true;
        }
    }
    if (moved)
        recordKeptNames();
}

namespace {

// Whether the kept file carries the name of the new block `block.handle`
// since before its slot was taken the one time since, and the block is made
// the first time in that taking: no process made or removed a file of that
// name meanwhile, so the file there is the kept one.
bool namedForNewBlock(const RecycledView& kept, const NewBlock& block) {
    if (kept.named != block.handle || block.generation != 1)
        return false;
    const MM_DESCRIPTOR_BLOCK* p = descriptorEntry(slotOf(block.handle));
    return p && p->BlockSize != 0 && p->Generation == kept.slotGeneration + 1;
}

// Takes the kept file of a block of `size` for the new block, under the
// block's name, with its view (empty for a file kept without one): the file
// kept under that name already when there is one, else, renamed, one under
// a name of this process before one named for another block (which a new
// image taking that block's slot would find there), and among those one
// whose view has its pages mapped when `mapped`, else one without a view,
// else any; none when no such file is kept or it cannot be renamed.
std::optional<RecycledView> takeKept(uint32_t size, const NewBlock& block, const std::string& path,
                                     bool mapped) {
    KeptNamesRecord record;
    auto& views = recycledViews();
    auto it = std::find_if(views.begin(), views.end(), [&](const RecycledView& kept) {
        return kept.size == size && namedForNewBlock(kept, block);
    });
    if (it != views.end()) {
        RecycledView kept = std::move(*it);
        views.erase(it);
        return kept;
    }
    moveKeptFilesOffName(block.handle);
    const auto choose = [&](auto&& fits) {
        for (const bool ownName : {true, false}) {
            auto found = std::find_if(views.begin(), views.end(), [&](const RecycledView& kept) {
                return kept.size == size && (kept.named == 0) == ownName && fits(kept);
            });
            if (found != views.end())
                return found;
        }
        return views.end();
    };
    for (;;) {
        it = choose([&](const RecycledView& kept) { return mapped ? kept.populated : !kept.view; });
        if (it == views.end())
            it = choose([](const RecycledView&) { return true; });
        if (it == views.end())
            return std::nullopt;
        RecycledView kept = std::move(*it);
        views.erase(it);
        // A name another block's file took is left to that file.
        if (!ownsName(kept))
            continue;
        if (renameStoreFile(kept.path, path) != 0) {
            unlink(kept.path.c_str());
            return std::nullopt;
        }
        return kept;
    }
}

} // namespace

RecycledRegion takeRecycledView(const NewBlock& block, uint32_t size, const std::string& path,
                                bool zeroed) {
    std::optional<RecycledView> kept = takeKept(size, block, path, true);
    if (!kept)
        return {};
    // A file kept without a view (its block was never mapped here) is
    // mapped now, as its new block's view.
    if (!kept->view) {
        platform::ipc::MapResult r =
            platform::ipc::mapFile({path, platform::ipc::FileOpen::ExistingOnly, 0, 0, size});
        if (!r.region || r.viewOffset != 0 || r.region.size() != size) {
            unlink(path.c_str());
            return {};
        }
        kept->view = std::move(r.region);
    }
    if (zeroed && (size <= kZeroedInViewSize || kept->populated)) {
        std::memset(kept->view.data(), 0, size);
        kept->populated = true;
    } else if (zeroed && !zeroThroughFile(path, size)) {
        unlink(path.c_str());
        return {};
    }
    return {std::move(kept->view), kept->populated};
}

bool takeRecycledFileToOverwrite(const NewBlock& block, uint32_t size, const std::string& path) {
    // Its view is unmapped here: the block's bytes arrive through the file.
    return takeKept(size, block, path, false).has_value();
}

void removeRecycledFilesOf(const std::vector<uint32_t>& pids) {
    const Store& s = store();
    if (pids.empty() || !s.shm)
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(s.shm->path(), ec)) {
        const std::string name = entry.path().filename().string();
        for (uint32_t pid : pids) {
            if (name.rfind(recycledPrefixOf(pid), 0) == 0)
                unlink(entry.path().c_str());
        }
    }
}

void removeKeptNamesOf(const KeptName* names, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (names[i].handle != 0 && keptFileUnderName(names[i].handle, names[i].inode))
            unlink(blockFilePath(names[i].handle).c_str());
    }
}

void dropRecycledViews() {
    KeptNamesRecord record;
    auto& views = recycledViews();
    for (const RecycledView& kept : views)
        removeKeptFile(kept);
    views.clear();
}

} // namespace imagestore

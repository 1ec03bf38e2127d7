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
#include "store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
};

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

} // namespace

bool recyclableView(const CacheNode& node) {
    const Store& s = store();
    return !s.diskStore && s.shm && node.view && node.locks == 0 && node.viewOffset == 0 &&
           node.fileHandle == node.blockHandle && node.blockSize != 0 &&
           node.blockSize <= kRecycledViewMaxSize && node.view.size() == node.blockSize &&
           viewOfCurrentBlock(node);
}

namespace {

// Keeps the block file at `path` and its view (none when the block was
// never mapped here), the file renamed to a name of this process, making
// room among the kept views first; false (the view left to the caller) when
// the file is not the block's size or cannot be renamed.
bool keepView(platform::ipc::MappedRegion& view, bool populated, uint32_t size,
              const std::string& path) {
    auto& views = recycledViews();
    uint64_t bytes = size;
    for (const RecycledView& kept : views)
        bytes += kept.size;
    while (!views.empty() && (views.size() >= kRecycledViewsKept || bytes > kRecycledBytesKept)) {
        bytes -= views.front().size;
        unlink(views.front().path.c_str());
        views.pop_front();
    }
    // Only a file of the block's own size can become a new block's file.
    struct stat st {};
    if (statStoreFile(path, &st) != 0 || static_cast<uint64_t>(st.st_size) != size)
        return false;
    RecycledView kept;
    kept.path = recycledViewPath();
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
    return keepView(node.view, node.populated, node.blockSize, blockFilePath(node.blockHandle));
}

bool recycleUnmappedBlock(MM_HANDLE handle, const MM_DESCRIPTOR_BLOCK& d) {
    const Store& s = store();
    if (s.diskStore || !s.shm || d.BlockSize <= kRecycledPageSize ||
        d.BlockSize > kRecycledViewMaxSize || d.FileReference != 0 ||
        d.FileOffset == MM_NEW_BLOCK_MARK)
        return false;
    platform::ipc::MappedRegion none;
    return keepView(none, false, d.BlockSize, blockFilePath(handle));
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

namespace {

// Takes the kept file of a block of `size`, renamed to `path`, with its view
// (empty for a file kept without one): one whose view has its pages mapped
// when `mapped`, else one without a view, else any; none when no such file
// is kept or it cannot be renamed.
std::optional<RecycledView> takeKept(uint32_t size, const std::string& path, bool mapped) {
    auto& views = recycledViews();
    auto it = std::find_if(views.begin(), views.end(), [&](const RecycledView& kept) {
        return kept.size == size && (mapped ? kept.populated : !kept.view);
    });
    if (it == views.end())
        it = std::find_if(views.begin(), views.end(),
                          [&](const RecycledView& kept) { return kept.size == size; });
    if (it == views.end())
        return std::nullopt;
    RecycledView kept = std::move(*it);
    views.erase(it);
    if (renameStoreFile(kept.path, path) != 0) {
        unlink(kept.path.c_str());
        return std::nullopt;
    }
    return kept;
}

} // namespace

RecycledRegion takeRecycledView(uint32_t size, const std::string& path, bool zeroed) {
    std::optional<RecycledView> kept = takeKept(size, path, true);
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

bool takeRecycledFileToOverwrite(uint32_t size, const std::string& path) {
    // Its view is unmapped here: the block's bytes arrive through the file.
    return takeKept(size, path, false).has_value();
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

void dropRecycledViews() {
    auto& views = recycledViews();
    for (const RecycledView& kept : views)
        unlink(kept.path.c_str());
    views.clear();
}

} // namespace imagestore

// Writing a block back to the disk store's files. A write-back writes the
// block's modified bytes to the disk and waits for them, as the flush of a
// view does; the file's own records (its length, the space its new bytes
// took) and the disk's cache are synchronised for many files at once,
// since each such sync waits for a commit of the file system's journal.
#include "store.h"
#include "store_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>

namespace imagestore {

namespace {

// A sync of the files written out since the last one is due when this many
// files or bytes are waiting for it.
constexpr size_t kSyncFiles = 64;
constexpr uint64_t kSyncBytes = uint64_t{256} << 20;

struct WrittenOut {
    std::mutex lock;
    std::set<std::string> files;
    uint64_t bytes = 0;
    // Whether enough wait, read without the lock by every unlock.
    std::atomic<bool> due{false};
};

// Never destroyed: the store is closed as the library unloads, after
// function statics may have gone.
WrittenOut& writtenOut() {
    static WrittenOut* w = new WrittenOut;
    return *w;
}

// A file removed since it was written out needs no sync.
void syncFiles(const std::set<std::string>& files) {
    for (const std::string& path : files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::fdatasync(fd) != 0)
            STORE_TRACE(1, "*** Sync of %s failed %d\n", path.c_str(), errno);
        ::close(fd);
    }
}

// Synchronises the files waiting, or only once enough of them wait.
void syncWaiting(bool onlyWhenDue) {
    WrittenOut& w = writtenOut();
    if (onlyWhenDue && !w.due.load(std::memory_order_relaxed))
        return;
    std::set<std::string> waiting;
    {
        std::lock_guard<std::mutex> g(w.lock);
        waiting.swap(w.files);
        w.bytes = 0;
        w.due = false;
    }
    syncFiles(waiting);
}

} // namespace

bool writeOut(int fd, const std::string& path, uint64_t offset, uint64_t length) {
    const unsigned flags =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), flags) !=
        0)
        return (errno == EINVAL || errno == ENOSYS || errno == ESPIPE) && ::fdatasync(fd) == 0;
    struct stat st {};
    if (length == 0 && ::fstat(fd, &st) == 0)
        length = static_cast<uint64_t>(st.st_size);
    WrittenOut& w = writtenOut();
    std::lock_guard<std::mutex> g(w.lock);
    w.files.insert(path);
    w.bytes += length;
    if (w.files.size() >= kSyncFiles || w.bytes >= kSyncBytes)
        w.due = true;
    return true;
}

void syncWrittenOutWhenDue() noexcept {
    if (!volumeHeldHere())
        syncWaiting(true);
}

void syncWrittenOut() noexcept {
    syncWaiting(false);
}

size_t filesWaitingForSync() {
    WrittenOut& w = writtenOut();
    std::lock_guard<std::mutex> g(w.lock);
    return w.files.size();
}

} // namespace imagestore

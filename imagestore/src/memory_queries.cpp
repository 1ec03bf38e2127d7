// Memory and disk figures. A store without folder lives on tmpfs, whose
// free space stands for the free paging file.
#include "store.h"
#include "store_trace.h"

#include "platform/ipc/shared_folder.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace imagestore {

namespace {

// A /proc/meminfo field in bytes, 0 when missing.
uint64_t meminfo(const char* field) {
    std::ifstream in("/proc/meminfo");
    std::string line;
    std::string want = std::string(field) + ":";
    while (std::getline(in, line)) {
        // The colon is part of the match, so a field whose name merely begins with the wanted one
        // is passed over. The line "MemTotal: 16384 kB" leaves "16384 kB" after the name; the
        // stream skips the blanks, stops at the unit and gives 16384 * 1024 = 16777216 bytes.
        if (line.rfind(want, 0) == 0) {
            std::istringstream s(line.substr(want.size()));
            uint64_t kb = 0;
            s >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

// MemAvailable is the kernel's estimate of what new work can get without swapping, so it includes
// cache that can be reclaimed, which MemFree would leave out.
uint64_t realFreePhysical() {
    return meminfo("MemAvailable");
}

// When ok is false both figures stay 0, so callers that return them without a check report 0.
struct Volume {
    uint64_t total = 0;
    uint64_t available = 0;
    bool ok = false;
};

Volume volumeOf(const std::string& path) {
    struct statvfs v {};
    Volume r;
    if (statvfs(path.c_str(), &v) != 0)
        return r;
    r.total = uint64_t(v.f_blocks) * v.f_frsize;
    // f_bavail leaves out the blocks reserved for privileged processes, so total minus available
    // counts those as used.
    r.available = uint64_t(v.f_bavail) * v.f_frsize;
    r.ok = true;
    return r;
}

bool diskStoreOpen() {
    return store().open && store().diskStore;
}

Volume storeVolume() {
    if (diskStoreOpen())
        return volumeOf(store().folder);
    return volumeOf(platform::ipc::sharedFolderBase());
}

// Saturates instead of cutting off the high bits: 5 GiB becomes 4294967295, where a plain cast
// would give 1 GiB.
uint32_t clamp32(uint64_t v) {
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

} // namespace

// Kept as a pointer with external linkage, so the source of the figure can be replaced from
// outside; MM_GetFreePhysicalMemory calls through it each time.
uint64_t (*freePhysicalMemory)() = realFreePhysical;

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API uint32_t MM_GetFreePhysicalMemory(void) {
    return guarded<uint32_t>(0, [] {
        // The sum is made in 64 bits and clamped last: 3 GiB of memory and 2 GiB of tmpfs give
        // 4294967295, not a wrapped 1 GiB.
        uint64_t free = freePhysicalMemory();
        if (!diskStoreOpen())
            free += volumeOf(platform::ipc::sharedFolderBase()).available;
        return clamp32(free);
    });
}

extern "C" IMAGESTORE_API uint32_t MM_GetPhysicalMemory(void) {
    return guarded<uint32_t>(0, [] { return clamp32(meminfo("MemTotal")); });
}

extern "C" IMAGESTORE_API uint32_t MM_GetDiskSize(void) {
    return guarded<uint32_t>(0, []() -> uint32_t {
        Volume v = storeVolume();
        if (!v.ok) {
            STORE_TRACE(1, "MM_GetDiskSize() GetDiskFreeSpace failed %ld\n", long(errno));
            return 0;
        }
        return clamp32(v.total);
    });
}

// Not clamped, and a failed query gives 0 without the trace that MM_GetDiskSize writes.
extern "C" IMAGESTORE_API uint64_t MM_GetDiskSizeExt(void) {
    return guarded<uint64_t>(0, [] { return storeVolume().total; });
}

// With an open disk store this adds up the files in its folder. Otherwise it is the used part of
// the whole tmpfs volume, whoever filled it.
extern "C" IMAGESTORE_API uint64_t MM_TotalImageMemoryExt(void) {
    return guarded<uint64_t>(0, []() -> uint64_t {
        if (diskStoreOpen()) {
            // The bytes the store's folder holds.
            uint64_t sum = 0;
            // With the error code the iterator does not throw: a folder that cannot be opened
            // gives 0, and a failed step ends the walk with the sum so far.
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(store().folder, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                if (it->is_regular_file(ec))
                    sum += it->file_size(ec);
            }
            return sum;
        }
        Volume v = storeVolume();
        return v.total - v.available;
    });
}

extern "C" IMAGESTORE_API uint32_t MM_GetDiskSectorSize(void) {
    return 4096;
}

extern "C" IMAGESTORE_API uint32_t MM_GetAvailableImageMemory(void) {
    return guarded<uint32_t>(0, []() -> uint32_t {
        Volume v = storeVolume();
        if (!v.ok) {
            STORE_TRACE(1, "MM_GetAvailableImageMemory() GetDiskFreeSpace failed %ld\n",
                        long(errno));
            return 0;
        }
        return clamp32(v.available);
    });
}

extern "C" IMAGESTORE_API uint64_t MM_GetAvailableImageMemoryExt(void) {
    return guarded<uint64_t>(0, [] { return storeVolume().available; });
}

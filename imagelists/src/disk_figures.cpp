/*
 * Turns the store's disk figures into megabyte texts, bar edges and a percentage, and works out
 * scroll positions. The figures come from the store unless a replacement is set.
 */
#include "disk_figures.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

#include "imagestore/imagestore.h"

namespace imagelists {

namespace {

class StoreOwnDisk final : public StoreDisk {
public:
    std::int64_t DiskSize() const override { return MM_GetDiskSize(); }
    std::int64_t ImageExtent() const override { return MM_GetImageExtent(); }
    std::int64_t AcquisitionExtent() const override { return MM_GetAcquisitionExtent(); }
    std::int64_t SectorSize() const override { return MM_GetDiskSectorSize(); }
};

// Not owned; a replacement must stay alive while it is set.
std::atomic<const StoreDisk*> g_disk{nullptr};

} // namespace

const StoreDisk& StoreDiskFigures() {
    static const StoreOwnDisk disk;
    return disk;
}

void SetStoreDisk(const StoreDisk* disk) {
    g_disk = disk;
}

const StoreDisk& CurrentStoreDisk() {
    const StoreDisk* disk = g_disk;
    return disk ? *disk : StoreDiskFigures();
}

std::string MegabyteText(std::int64_t value, std::int64_t sectorSize) {
    // The factor is sectors per megabyte: 512-byte sectors give 2048, so a value of 4096 prints
    // "2.00".
    const double factor = sectorSize == 0 ? 1.0 : 1048576.0 / double(sectorSize);
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.2f", double(value) / factor);
    return text.data();
}

bool ComputeBarEdges(const StoreDisk& disk, int width, BarEdges& out) {
    const std::int64_t size = disk.DiskSize();
    if (size == 0)
        return false;
    // Multiplied in 64 bits before dividing, to keep the fraction. Width 200, size 1000, image
    // extent 250 and acquisition extent 100 give x1 = 50 and x2 = 200 * 900 / 1000 = 180.
    out.x1 = int(std::int64_t(width) * disk.ImageExtent() / size);
    out.x2 = int(std::int64_t(width) * (size - disk.AcquisitionExtent()) / size);
    return true;
}

int ReservedPercent(const StoreDisk& disk) {
    const std::int64_t size = disk.DiskSize();
    // 299 of 1000 gives 29.
    return size == 0 ? 0 : int(disk.AcquisitionExtent() * 100 / size);
}

int ScrollTo(int position, int code, int reported, int low, int high, int page) {
    int next = position;
    switch (code) {
    case kLineLeft:
        next = position - 1;
        break;
    case kLineRight:
        next = position + 1;
        break;
    case kPageLeft:
        next = position - page;
        break;
    case kPageRight:
        next = position + page;
        break;
    case kThumbPosition:
    case kThumbTrack:
        next = reported;
        break;
    case kLeft:
        next = low;
        break;
    case kRight:
        next = high;
        break;
    // An unknown code keeps the position, apart from the clamp below.
    default:
        break;
    }
    // Position 95 with page 10 and high 100 stops at 100. std::clamp needs ordered bounds, so a
    // high below low counts as low.
    return std::clamp(next, low, std::max(low, high));
}

} // namespace imagelists

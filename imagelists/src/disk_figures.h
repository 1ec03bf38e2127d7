// The store's disk figures as the memory dialogs show them (Qt-free). The
// figures come through StoreDisk, which tests replace.
#pragma once

#include <cstdint>
#include <string>

namespace imagelists {

class StoreDisk {
public:
    virtual ~StoreDisk() = default;
    virtual std::int64_t DiskSize() const = 0;
    virtual std::int64_t ImageExtent() const = 0;
    virtual std::int64_t AcquisitionExtent() const = 0;
    virtual std::int64_t SectorSize() const = 0;
};

// The store's own answers (MM_GetDiskSize and the like).
const StoreDisk& StoreDiskFigures();
// Replaces the figures for the process (null: the store's own again).
void SetStoreDisk(const StoreDisk* disk);
const StoreDisk& CurrentStoreDisk();

// A figure in megabytes, "%.2f": value / (1048576 / sector size), a sector
// size of 0 counting as a factor of 1.
std::string MegabyteText(std::int64_t value, std::int64_t sectorSize);

// The bar's two inner edges for a client width: red up to x1, black up to
// x2, blue to the right edge. Nothing to draw when the disk size is 0.
struct BarEdges {
    int x1 = 0;
    int x2 = 0;
};
bool ComputeBarEdges(const StoreDisk& disk, int width, BarEdges& out);

// The reserved percentage at the start of the disk options: acquisition
// extent x 100 / disk size, truncated; 0 for a disk size of 0.
int ReservedPercent(const StoreDisk& disk);

// Scroll requests of a bar (SB_LINELEFT ... SB_ENDSCROLL codes).
inline constexpr int kLineLeft = 0;
inline constexpr int kLineRight = 1;
inline constexpr int kPageLeft = 2;
inline constexpr int kPageRight = 3;
inline constexpr int kThumbPosition = 4;
inline constexpr int kThumbTrack = 5;
inline constexpr int kLeft = 6;
inline constexpr int kRight = 7;

// The new position after a scroll request, kept in [low, high]: line steps
// of 1, page steps of `page`, the ends, and the thumb as reported.
int ScrollTo(int position, int code, int reported, int low, int high, int page);

} // namespace imagelists

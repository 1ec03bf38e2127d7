/*
 * Checks the arithmetic behind the disk dialogs and the scroll bars without opening a window. A
 * fake disk supplies the figures, either passed directly to a function or installed as the current
 * disk. Scrolling is tested as a pure function from position and scroll code to a new position.
 */
#include <gtest/gtest.h>

#include "disk_figures.h"

namespace figures_test {

using namespace imagelists;

struct FakeDisk final : StoreDisk {
    std::int64_t size = 0, image = 0, acquisition = 0, sector = 0;
    std::int64_t DiskSize() const override { return size; }
    std::int64_t ImageExtent() const override { return image; }
    std::int64_t AcquisitionExtent() const override { return acquisition; }
    std::int64_t SectorSize() const override { return sector; }
};

// x1 is 200 * 250 / 1000 = 50; x2 is the width less the acquisition share, 200 - 200 * 100 / 1000
// = 180.
TEST(DiskFigures, TheBarsEdgesAndTheReservedPercentage) {
    FakeDisk disk;
    disk.size = 1000;
    disk.image = 250;
    disk.acquisition = 100;
    BarEdges edges;
    ASSERT_TRUE(ComputeBarEdges(disk, 200, edges));
    EXPECT_EQ(edges.x1, 50);
    EXPECT_EQ(edges.x2, 180);
    EXPECT_EQ(ReservedPercent(disk), 10);

    disk.size = 0;
    EXPECT_FALSE(ComputeBarEdges(disk, 200, edges)) << "no bar without a disk";
    EXPECT_EQ(ReservedPercent(disk), 0);
}

TEST(DiskFigures, MegabytesWithTwoDecimals) {
    // 2048 sectors of 512 bytes are 1048576 bytes, one megabyte.
    EXPECT_EQ(MegabyteText(2048, 512), "1.00");
    EXPECT_EQ(MegabyteText(3000, 0), "3000.00") << "sector size 0 counts as a factor of 1";
    // A single sector is about 0.0005 megabytes, which two decimals show as zero.
    EXPECT_EQ(MegabyteText(1, 512), "0.00");
    EXPECT_EQ(MegabyteText(3, 1048576), "3.00");
}

TEST(DiskFigures, TheStoresOwnFiguresCanBeReplaced) {
    FakeDisk disk;
    disk.size = 77;
    SetStoreDisk(&disk);
    EXPECT_EQ(CurrentStoreDisk().DiskSize(), 77);
    // Null brings back the store's own figures; it also has to happen before the local disk goes
    // out of scope.
    SetStoreDisk(nullptr);
    EXPECT_EQ(&CurrentStoreDisk(), &StoreDiskFigures());
}

// Positions are held between 0 and high: a page left from 3 would reach -2 and gives 0, and a
// thumb reported at 70 gives 50. The reported value is 0 for codes that do not use it.
TEST(Scrolling, StepsStopAtTheRangesEnds) {
    const struct {
        int position, code, reported, high, page, expected;
    } cases[] = {
        {48, kPageRight, 0, 50, 5, 50}, // the reserved percentage stops at 50
        {3, kPageLeft, 0, 50, 5, 0},      {10, kLineRight, 0, 50, 5, 11},
        {10, kLineLeft, 0, 50, 5, 9},     {0, kLineLeft, 0, 50, 5, 0},
        {10, kThumbTrack, 70, 50, 5, 50}, {10, kThumbPosition, 22, 50, 5, 22},
        {10, kLeft, 0, 50, 5, 0},         {10, kRight, 0, 50, 5, 50},
        {2, kLineRight, 0, 4, 5, 3}, // a gallery of five images
        {0, kPageRight, 0, 0, 5, 0}, // a gallery of one image
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrollTo(c.position, c.code, c.reported, 0, c.high, c.page), c.expected)
            << c.position << " code " << c.code;
}

} // namespace figures_test

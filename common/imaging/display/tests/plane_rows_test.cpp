// Whole planes into DIB rows: the row order of bottom-up and top-down DIBs,
// the padding columns left alone, and the same bytes on one thread or
// many.
#include "display/plane_rows.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "imagestore/images.h"

namespace {

// Plane row y must land in DIB row y when top-down and in row height - 1 - y when bottom-up, so of
// 4 rows plane row 0 is stored as row 3.
TEST(PlaneRows, RowsRunBottomUpOrTopDownAndLeaveThePadding) {
    // 3 x 4 16-bit plane, value 100 * row + column, through map[v] = v / 4.
    const std::uint32_t width = 3, height = 4, stride = 4;
    std::vector<std::uint16_t> plane(width * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            plane[y * width + x] = std::uint16_t(100 * y + x);
    // One entry for each value a 16-bit pixel can hold; the plane's largest value, 302, maps to
    // 75, so no entry checked below has wrapped.
    std::vector<std::uint8_t> map(65536);
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = std::uint8_t(i / 4);
    for (const bool topDown : {false, true}) {
        // The fill value 0xEE is 238, above every mapped level here, so a pixel written into
        // column 3 shows.
        std::vector<std::uint8_t> bits(stride * height, 0xEE);
        display::PlaneRowsJob job;
        job.type = MM_16_BIT_GREY;
        job.width = width;
        job.height = height;
        job.plane = reinterpret_cast<const std::byte*>(plane.data());
        job.bits = reinterpret_cast<std::byte*>(bits.data());
        job.stride = stride;
        job.map = map.data();
        job.topDown = topDown;
        ASSERT_TRUE(display::ConvertPlaneRows(job, 1));
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint32_t row = topDown ? y : height - 1 - y;
            for (std::uint32_t x = 0; x < width; ++x)
                EXPECT_EQ(bits[row * stride + x], (100 * y + x) / 4) << topDown << y << x;
            EXPECT_EQ(bits[row * stride + 3], 0xEE);
        }
    }
}

TEST(PlaneRows, ThreadedTopDownRowsEqualOneThread) {
    const std::uint32_t width = 1030, height = 1030; // past the threaded size
    std::vector<std::uint8_t> plane(std::size_t(width) * height);
    // Each row starts 43 levels (7 * 1030 + 1, modulo 256) above the one before, so rows fewer
    // than 256 apart differ and a misplaced row is noticed.
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = std::uint8_t(i * 7 + i / width);
    const std::size_t stride = 1032;
    // Both buffers start at zero, so the two padding bytes per row compare equal unless a run
    // writes them.
    std::vector<std::uint8_t> one(stride * height), many(stride * height);
    display::PlaneRowsJob job;
    job.type = MM_8_BIT_GREY;
    job.width = width;
    job.height = height;
    job.plane = reinterpret_cast<const std::byte*>(plane.data());
    job.stride = stride;
    job.topDown = true;
    job.bits = reinterpret_cast<std::byte*>(one.data());
    ASSERT_TRUE(display::ConvertPlaneRows(job, 1));
    job.bits = reinterpret_cast<std::byte*>(many.data());
    ASSERT_TRUE(display::ConvertPlaneRows(job, 4));
    EXPECT_EQ(one, many);
    // Equal results could still be equally wrong, so row 5 is also held against the plane: no map
    // is set, and its bytes arrive unchanged.
    EXPECT_EQ(0, std::memcmp(one.data() + 5 * stride, plane.data() + 5 * width, width));
}

} // namespace

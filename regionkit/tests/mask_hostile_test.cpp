/*
 * Feeds masks to the region code and watches for leaks and for reads beyond the data. One test
 * follows well-formed outlines through chain and mask and compares the count of live global
 * blocks; the other fills blocks with seeded random runs and passes each to the statistics, trace,
 * integration and isometric calls in turn.
 */
#include "measure_support.h"

#include "platform/msgbox_script.h"

#include <random>

#include <gtest/gtest.h>

namespace maskhostiletest {

using measuretest::Plane;

class HostileMasks : public measuretest::MeasureStore {};

// The road of the image views' overlays: a closed outline becomes a chain,
// the chain a mask, and both are freed; nothing stays behind.
TEST_F(HostileMasks, OverlayRoadLeavesNothing) {
    const std::size_t blocks = platform::GlobalBlockCount();
    for (int i = 0; i < 20; ++i) {
        // The corners shift with i, so each round builds a different shape, from (0, 0), (40, 5),
        // (30, 50), (0, 30) onwards.
        POINT outline[] = {{i, 0}, {40 + i, 5}, {30, 50 - i}, {0, 30}};
        const std::uint32_t chain = ROI_CreateChainFromPoints(outline, 4, 1);
        ASSERT_NE(chain, 0u);
        const std::uint32_t mask = ROI_CreateRLEFromChain(chain);
        ASSERT_NE(mask, 0u);
        EXPECT_EQ(GlobalFree(chain), 0u);
        EXPECT_EQ(GlobalFree(mask), 0u);
    }
    EXPECT_EQ(platform::GlobalBlockCount(), blocks);
}

// Random mask blocks (counts that lie, runs anywhere in the 16-bit plane,
// ends before starts) through every measurement: each gives 0 or 1 and
// reads nothing outside the plane or the block.
TEST_F(HostileMasks, RandomBlocksStayInsideTheirPlanes) {
    const MM_IMAGE_HANDLE image = Image(16, 12, 3, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    std::mt19937 gen(99);
    std::vector<std::uint16_t> px(16 * 12 * 3);
    for (auto& v : px)
        v = std::uint16_t(gen());
    Fill(image, px, 3);
    // Sizes include blocks too short for one 8-byte record and ones ending in a partial record.
    // The small range straddles the 16 x 12 plane's edges, giving partly valid runs.
    std::uniform_int_distribution<int> size(0, 300), small(-20, 40), any(-32768, 32767);
    platform::MessageBoxScript boxes;
    int measured = 0;
    for (int i = 0; i < 400; ++i) {
        const std::size_t bytes = std::size_t(size(gen));
        const std::uint32_t mask = Owned(GlobalAlloc(GHND, bytes));
        if (mask == 0)
            continue;
        auto* r = static_cast<std::int16_t*>(GlobalLock(mask));
        for (std::size_t k = 0; k < bytes / 2; ++k)
            r[k] = std::int16_t(i % 3 == 0 ? any(gen) : small(gen));
        // Purely random counts would mostly be refused early, so even rounds store a plausible
        // one: 80 bytes give 9 when i is divisible by 4, otherwise 8. Odd rounds keep the random
        // count.
        if (bytes >= 8 && i % 2 == 0)
            r[1] = std::int16_t(bytes / 8 - 1 - (i % 4 == 0 ? 0 : 1));
        GlobalUnlock(mask);
        MM_VECTOR at = Plane(std::uint32_t(i % 3)), start = Plane(0), end = Plane(2);
        ROI_CALIBRATION cal{};
        HC_HistoData histogram{};
        double area = 0;
        measured += ROI_CalculateRLEStats(image, &at, mask, &cal, &area, &histogram);
        Owned(histogram.Histogram);
        // The same mask appears twice, so its runs overlap completely; 0 closes the list.
        std::uint32_t list[] = {mask, mask, 0};
        ROI_TRACE average{}, integrated{};
        measured +=
            ROI_ExtractTraceData(image, &start, &end, list, 100, &cal, &average, &integrated);
        Owned(average.hProfile);
        Owned(integrated.hProfile);
        for (int direction : {0, 1}) {
            // Fresh records for each direction keep the first pass's handles from being
            // overwritten before Owned receives them.
            ROI_TRACE a{}, b{};
            measured += ROI_ExtractIntegrationData(image, &at, direction, list, 100, &cal, &a, &b);
            Owned(a.hProfile);
            Owned(b.hProfile);
        }
        ROI_ISOPLOT plot{};
        measured += ROI_ExtractIsoData(image, &at, mask, &plot);
        Owned(plot.Small.hData);
        Owned(plot.Large.hData);
    }
    // Up to five successes per mask are summed; without this floor, refusing nearly everything
    // would pass.
    EXPECT_GT(measured, 100);
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace maskhostiletest

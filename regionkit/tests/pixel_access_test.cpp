/*
 * Checks how one pixel's value is read for each pixel type number, and how a histogram record gets
 * its block and counts values. The histogram test takes a single record through preparation,
 * counting and the maximum, then prepares it again for other types. It ends by comparing the
 * number of global blocks with the number at its start, so a block lost on the way shows up.
 */
#include "pixel_access.h"

#include "platform/global_memory.h"

#include <cstring>

#include <gtest/gtest.h>

namespace pixel_access_test {

using regionkit::GetPointValue;

TEST(PixelAccess, ValuesByPixelType) {
    const std::uint8_t bytes[] = {1, 2, 0x34, 0x12, 0xFF, 0xFF};
    // The index counts pixels, not bytes: for type 4, index 1 is bytes 2 and 3, low byte first,
    // hence 0x1234.
    EXPECT_EQ(GetPointValue(bytes, 4, 2), 255.0);
    EXPECT_EQ(GetPointValue(bytes, 1, 3), 2.0);
    EXPECT_EQ(GetPointValue(bytes, 1, 4), double(0x1234));
    EXPECT_EQ(GetPointValue(bytes, 2, 5), 65535.0);
    for (int other : {0, 1, 6, 8, 9})
        EXPECT_EQ(GetPointValue(bytes, 0, other), 0.0);
}

TEST(PixelAccess, HistogramPreparationAndCountingStayInsideTheBlock) {
    const std::size_t blocks = platform::GlobalBlockCount();
    HC_HistoData record{};
    ASSERT_TRUE(regionkit::PrepareHistogram(record, 4));
    EXPECT_EQ(record.NumberOfCountsInHistogram, 4096u);
    EXPECT_EQ(record.LastIndex, 4095u);
    {
        // Fractions are cut off, so 7.9 counts in bin 7. Values past the last index go into the
        // last bin, which gets 4095, 4096 and 65535.
        regionkit::HistogramAdder adder(record);
        for (double v : {0.0, 7.9, 4095.0, 4096.0, 65535.0})
            adder.add(v);
    }
    HC_CalculateHistogramMinMax(&record);
    EXPECT_EQ(record.MaximumCount, 3u);
    const auto* counts = static_cast<const std::uint32_t*>(GlobalLock(record.Histogram));
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(counts[7], 1u);
    EXPECT_EQ(counts[4095], 3u);
    GlobalUnlock(record.Histogram);

    // 8-bit grey replaces the block; other types keep the caller's record.
    const std::uint32_t old = record.Histogram;
    ASSERT_TRUE(regionkit::PrepareHistogram(record, 3));
    EXPECT_EQ(GlobalSize(old), 0u);
    EXPECT_EQ(GlobalSize(record.Histogram), 1024u);
    const HC_HistoData kept = record;
    ASSERT_TRUE(regionkit::PrepareHistogram(record, 5));
    EXPECT_EQ(std::memcmp(&kept, &record, sizeof record), 0);

    // A record without a block gets one: every 16-bit value has a count,
    // the types that read as 0 (and 8-bit binary) get 256.
    for (const auto& [type, bins] :
         {std::pair{5, 65536u}, std::pair{9, 256u}, std::pair{2, 256u}}) {
        HC_HistoData bare{};
        ASSERT_TRUE(regionkit::PrepareHistogram(bare, type));
        EXPECT_EQ(bare.NumberOfCountsInHistogram, bins);
        EXPECT_EQ(bare.LastIndex, bins - 1);
        EXPECT_EQ(GlobalSize(bare.Histogram), bins * 4u);
        GlobalFree(bare.Histogram);
    }

    // The failed call also gives up the record's earlier 1024-byte block: the handle is 0 and the
    // block count is back at its start.
    platform::FailGlobalAllocation(0);
    EXPECT_FALSE(regionkit::PrepareHistogram(record, 3));
    EXPECT_EQ(record.Histogram, 0u);
    EXPECT_EQ(platform::GlobalBlockCount(), blocks);
}

} // namespace pixel_access_test

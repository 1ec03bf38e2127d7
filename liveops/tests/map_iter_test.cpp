// Display levels through a map block shorter than the type's index range
// (a 12-bit image holding 10-bit data has 1024 entries), and NaN pixels.
#include <cmath>
#include <limits>

#include "liveops_fixture.h"
#include "pixel_access.h"

namespace liveops_test {

TEST_F(ImageOpTest, MapLevelsStopAtTheBlocksLastEntryAndNanReadsEntryZero) {
    const MM_IMAGE_HANDLE grey = create(4, 1, MM_12_BIT_GREY);
    fill<uint16_t>(grey, {0, 5, 1023, 4000});
    ASSERT_EQ(MM_SetMap(grey, 1024), 1);
    const MM_HANDLE map = MM_GetMap(grey);
    ASSERT_EQ(MM_GetHandleSize(map), 1024u);
    {
        pixel::StoreLock levels(map, 0, pixel::PlaneAccess::ReadWrite);
        ASSERT_TRUE(levels);
        // Four neighbouring entries share a level: pixel 5 gives 5 / 4 = 1, and entry 1023 gives
        // 255.
        for (std::size_t i = 0; i < 1024; ++i)
            levels.as<uint8_t>()[i] = uint8_t(i / 4);
    }
    liveops::TMapImageIter<MM_12_BIT_GREY> it(grey, MM_VECTOR{}, 0, 0, 4095, map);
    EXPECT_EQ(*it, 0);
    EXPECT_EQ(*++it, 1);
    EXPECT_EQ(*++it, 255);
    EXPECT_EQ(*++it, 255) << "4000 reads the last of 1024 entries";
    // The iterator now stands on pixel 4000, and 4000 - 3990.5 = 9.5 reads entry 9, whose level is
    // 9 / 4 = 2.
    EXPECT_EQ(it.level(3990.5), 2) << "with a background the difference is truncated";

    const MM_IMAGE_HANDLE real = create(3, 1, MM_32_BIT_FLOAT);
    fill<float>(real, {std::numeric_limits<float>::quiet_NaN(), 50.0f, 200.0f});
    ASSERT_EQ(MM_SetMap(real, 65536), 1);
    const MM_HANDLE floatMap = MM_GetMap(real);
    {
        pixel::StoreLock levels(floatMap, 0, pixel::PlaneAccess::ReadWrite);
        ASSERT_TRUE(levels);
        for (std::size_t i = 0; i < 65536; ++i)
            levels.as<uint8_t>()[i] = uint8_t(i >> 8);
        // Entry 0 gets a level no other tested pixel has, so that NaN can be told from a plain 0.
        // It must follow the loop, which writes 0 there.
        levels.as<uint8_t>()[0] = 7;
    }
    // 50 gives 0.5 * 65535 = 32767.5, cut to 32767, and 32767 >> 8 = 127; rounding up would give
    // 128. 200 lies above the range and reads the last entry.
    liveops::TMapImageIter<MM_32_BIT_FLOAT> f(real, MM_VECTOR{}, 0, 0.0f, 100.0f, floatMap);
    EXPECT_EQ(*f, 7) << "NaN reads entry 0";
    EXPECT_EQ(*++f, 127) << "50 of 0..100 is index 32767";
    EXPECT_EQ(*++f, 255);

    // Building the iterator without a map is allowed; the exception comes when a pixel is read.
    liveops::TMapImageIter<MM_12_BIT_GREY> none(grey, MM_VECTOR{}, 0, 0, 4095, 0);
    EXPECT_THROW((void)*none, liveops::ClassLibraryError);
}

} // namespace liveops_test

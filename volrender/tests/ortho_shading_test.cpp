// Shading one orthogonal-view pixel: grey channel sums, float indices,
// colour tables; lookup copies from short maps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ortho_shading.h"

namespace ortho_shading_test {

using volrender::OrthoChannelTables;

OrthoChannelTables Tables(int type, int channels) {
    OrthoChannelTables t;
    t.pixelType = type;
    t.count = channels;
    for (int c = 0; c < channels; ++c)
        t.channels[std::size_t(c)].lookup =
            volrender::CopyChannelLookup(nullptr, 0, volrender::OrthoLookupLength(type));
    return t;
}

TEST(OrthoShading, GreyChannelsSumAndSaturate) {
    OrthoChannelTables t = Tables(MM_8_BIT_GREY, 3);
    t.channels[0].lut[10] = RGBQUAD{200, 1, 2, 0};
    t.channels[1].lut[20] = RGBQUAD{100, 3, 4, 0};
    t.channels[2].lut[30] = RGBQUAD{50, 50, 50, 0};
    t.channels[2].shown = false;
    const double samples[] = {10, 20, 30};
    std::uint8_t bgr[3] = {};
    volrender::ShadeSamples(t, samples, bgr);
    EXPECT_EQ(bgr[0], 255); // 200 + 100, the hidden channel left out
    EXPECT_EQ(bgr[1], 4);
    EXPECT_EQ(bgr[2], 6);

    OrthoChannelTables one = Tables(MM_16_BIT_GREY, 1);
    one.channels[0].lookup[40000] = 77;
    one.channels[0].lut[77] = RGBQUAD{1, 2, 3, 0};
    const double sample = 40000.9; // truncated
    volrender::ShadeSamples(one, &sample, bgr);
    EXPECT_EQ(bgr[0], 1);
    EXPECT_EQ(bgr[2], 3);
}

TEST(OrthoShading, FloatIndexThroughTheMapRange) {
    OrthoChannelTables t = Tables(MM_32_BIT_FLOAT, 1);
    auto& c = t.channels[0];
    c.minimum = 10;
    c.maximum = 20;
    c.range = 10;
    c.lookup[0] = 1;
    c.lookup[32640] = 2;
    c.lookup[65280] = 3;
    c.lookup[65535] = 4;
    for (int i = 1; i <= 4; ++i)
        c.lut[std::size_t(i)] = RGBQUAD{std::uint8_t(i), 0, 0, 0};
    const struct {
        double sample;
        int blue;
    } cases[] = {{9.99, 1}, {10, 1},   {15, 2},
                 {20, 3},   {20.5, 4}, {std::numeric_limits<double>::quiet_NaN(), 1}};
    for (const auto& k : cases) {
        std::uint8_t bgr[3] = {};
        volrender::ShadeSamples(t, &k.sample, bgr);
        EXPECT_EQ(bgr[0], k.blue) << k.sample;
    }
}

TEST(OrthoShading, ColourThroughThreeTablesLastShownChannelWins) {
    OrthoChannelTables t = Tables(MM_24_BIT_COLOUR, 1);
    t.channels[0].lookup[512 + 7] = 70; // third component to blue
    t.channels[0].lookup[256 + 8] = 80;
    t.channels[0].lookup[9] = 90;
    const double one[] = {9, 8, 7};
    std::uint8_t bgr[3] = {};
    volrender::ShadeSamples(t, one, bgr);
    EXPECT_EQ(bgr[0], 70);
    EXPECT_EQ(bgr[1], 80);
    EXPECT_EQ(bgr[2], 90);

    OrthoChannelTables two = Tables(MM_24_BIT_COLOUR, 3);
    two.channels[1].lookup[512 + 1] = 11;
    two.channels[2].shown = false;
    const double samples[] = {0, 0, 0, 0, 0, 1, 5, 5, 5};
    volrender::ShadeSamples(two, samples, bgr);
    EXPECT_EQ(bgr[0], 11);
}

TEST(OrthoShading, ShortMapRepeatsItsLastEntry) {
    // A 10-bit state of a 12-bit image: the map holds 1024 entries.
    std::vector<std::uint8_t> map(1024);
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = std::uint8_t(i / 4);
    const auto lookup = volrender::CopyChannelLookup(map.data(), map.size(), 4096);
    ASSERT_EQ(lookup.size(), 4096u);
    EXPECT_EQ(lookup[1023], 255);
    EXPECT_EQ(lookup[1024], 255);
    EXPECT_EQ(lookup[4095], 255);
    EXPECT_EQ(lookup[400], 100);
    const auto identity = volrender::CopyChannelLookup(nullptr, 0, 4096);
    EXPECT_EQ(identity[300], 300 & 0xFF);
    const auto longer = volrender::CopyChannelLookup(map.data(), map.size(), 256);
    EXPECT_EQ(longer.size(), 256u);
}

} // namespace ortho_shading_test

// Shading one orthogonal-view pixel: grey channel sums, float indices,
// colour tables; lookup copies from short maps.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "ortho/ortho_shading.h"

namespace ortho_shading_test {

using volrender::OrthoChannelTables;

// What BuildChannelTables reads of a channel: the identity map unless the
// test gives one, the LUT, the shown flag and the float map range.
struct ChannelSpec {
    // Indexed by sample value; a colour channel's map is three 256-entry tables in a row, which is
    // why the colour test writes at 512 + 7 and 256 + 8.
    std::vector<std::uint8_t> lookup;
    // Zeroed, so an index the test did not fill shades black and adds nothing to a grey sum.
    std::array<RGBQUAD, 256> lut{};
    bool shown = true;
    double minimum = 0, maximum = 0;
};

std::vector<ChannelSpec> Specs(int type, int channels) {
    std::vector<ChannelSpec> specs(static_cast<std::size_t>(channels));
    for (ChannelSpec& spec : specs)
        spec.lookup = volrender::IdentityMap(type);
    return specs;
}

// The LUT goes in as a pointer into specs, and the callers here keep their specs vector alive
// longer than the table built from it.
OrthoChannelTables Tables(int type, const std::vector<ChannelSpec>& specs) {
    OrthoChannelTables t;
    t.pixelType = type;
    t.count = int(specs.size());
    for (std::size_t c = 0; c < specs.size(); ++c)
        t.channels[c] =
            display::Channel(type, specs[c].lookup, specs[c].lut.data(), specs[c].shown,
                             pixel::kTopLevelFloatRule, specs[c].minimum, specs[c].maximum);
    return t;
}

TEST(OrthoShading, GreyChannelsSumAndSaturate) {
    auto specs = Specs(MM_8_BIT_GREY, 3);
    // RGBQUAD lists blue, green, red, reserved, the same order as the bgr output.
    specs[0].lut[10] = RGBQUAD{200, 1, 2, 0};
    specs[1].lut[20] = RGBQUAD{100, 3, 4, 0};
    specs[2].lut[30] = RGBQUAD{50, 50, 50, 0};
    // Blue would be 255 with or without this channel; green and red show that it is skipped, since
    // they would be 54 and 56 instead of 4 and 6.
    specs[2].shown = false;
    OrthoChannelTables t = Tables(MM_8_BIT_GREY, specs);
    const double samples[] = {10, 20, 30};
    std::uint8_t bgr[3] = {};
    volrender::ShadeSamples(t, samples, bgr);
    EXPECT_EQ(bgr[0], 255); // 200 + 100, the hidden channel left out
    EXPECT_EQ(bgr[1], 4);
    EXPECT_EQ(bgr[2], 6);

    auto oneSpec = Specs(MM_16_BIT_GREY, 1);
    oneSpec[0].lookup[40000] = 77;
    oneSpec[0].lut[77] = RGBQUAD{1, 2, 3, 0};
    OrthoChannelTables one = Tables(MM_16_BIT_GREY, oneSpec);
    // Rounding to 40001 would miss the map entry set to 77. The bgr array still holds 255, 4, 6
    // from the call above, so the result must also replace it rather than add to it.
    const double sample = 40000.9; // truncated
    volrender::ShadeSamples(one, &sample, bgr);
    EXPECT_EQ(bgr[0], 1);
    EXPECT_EQ(bgr[2], 3);
}

TEST(OrthoShading, FloatIndexThroughTheMapRange) {
    auto specs = Specs(MM_32_BIT_FLOAT, 1);
    auto& c = specs[0];
    c.minimum = 10;
    c.maximum = 20;
    // The range 10 to 20 spreads over indices 0 to 65280: 15 is halfway and gives 32640. Samples
    // above the range take the separate last index 65535, while those below it and NaN take 0.
    c.lookup[0] = 1;
    c.lookup[32640] = 2;
    c.lookup[65280] = 3;
    c.lookup[65535] = 4;
    // Blue equals the map's output, so the shaded byte tells which of the four map slots was hit.
    for (int i = 1; i <= 4; ++i)
        c.lut[std::size_t(i)] = RGBQUAD{std::uint8_t(i), 0, 0, 0};
    const OrthoChannelTables t = Tables(MM_32_BIT_FLOAT, specs);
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
    auto specs = Specs(MM_24_BIT_COLOUR, 1);
    // The LUT stays black here and the expected bytes are still the map's values: colour samples
    // do not pass through it.
    specs[0].lookup[512 + 7] = 70; // third component to blue
    specs[0].lookup[256 + 8] = 80;
    specs[0].lookup[9] = 90;
    const OrthoChannelTables t = Tables(MM_24_BIT_COLOUR, specs);
    const double one[] = {9, 8, 7};
    std::uint8_t bgr[3] = {};
    volrender::ShadeSamples(t, one, bgr);
    EXPECT_EQ(bgr[0], 70);
    EXPECT_EQ(bgr[1], 80);
    EXPECT_EQ(bgr[2], 90);

    auto twoSpecs = Specs(MM_24_BIT_COLOUR, 3);
    twoSpecs[1].lookup[512 + 1] = 11;
    twoSpecs[2].shown = false;
    const OrthoChannelTables two = Tables(MM_24_BIT_COLOUR, twoSpecs);
    // Three samples per channel: the middle channel's 0, 0, 1 pick its entry 512 + 1, and the
    // hidden channel's fives must not overwrite the result.
    const double samples[] = {0, 0, 0, 0, 0, 1, 5, 5, 5};
    volrender::ShadeSamples(two, samples, bgr);
    EXPECT_EQ(bgr[0], 11);
}

TEST(OrthoShading, ShortMapRepeatsItsLastEntry) {
    // A 10-bit state of a 12-bit image: the map holds 1024 entries.
    std::vector<std::uint8_t> map(1024);
    // Entry 1023 is 255, so the indices from 1024 to 4095 must read 255 as well, while 400 still
    // gives 100.
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = std::uint8_t(i / 4);
    const auto lookup =
        display::Channel(MM_12_BIT_GREY, map.data(), map.size(), nullptr, true).map();
    ASSERT_EQ(lookup.size(), 4096u);
    EXPECT_EQ(lookup[1023], 255);
    EXPECT_EQ(lookup[1024], 255);
    EXPECT_EQ(lookup[4095], 255);
    EXPECT_EQ(lookup[400], 100);
    const auto identity = volrender::IdentityMap(MM_12_BIT_GREY);
    // The map holds bytes, so the identity wraps: 300 gives 44.
    EXPECT_EQ(identity[300], 300 & 0xFF);
    // The opposite case: a map longer than the pixel type can index is cut to 256 entries.
    const auto longer =
        display::Channel(MM_8_BIT_GREY, map.data(), map.size(), nullptr, true).map();
    EXPECT_EQ(longer.size(), 256u);
}

} // namespace ortho_shading_test

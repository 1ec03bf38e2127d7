// The colour row kernels: each channel through its third of the map, into
// the byte order of each colour type's DIB; the fourth byte kept.
#include "display/colour_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "imagestore/images.h"

namespace colour_rows_test {

TEST(ColourRows, ChannelsGoThroughTheirThirdOfTheMapIntoTheDibOrder) {
    std::vector<std::uint8_t> map(768);
    for (int i = 0; i < 256; ++i) {
        map[std::size_t(i)] = std::uint8_t(i ^ 0x11);       // red
        map[std::size_t(256 + i)] = std::uint8_t(i ^ 0x22); // green
        map[std::size_t(512 + i)] = std::uint8_t(i ^ 0x44); // blue
    }
    const auto R = [&](int v) { return std::uint8_t(v ^ 0x11); };
    const auto G = [&](int v) { return std::uint8_t(v ^ 0x22); };
    const auto B = [&](int v) { return std::uint8_t(v ^ 0x44); };
    struct Case {
        int type;
        int bytes;
        int red, green, blue; // source byte of each channel
        int outRed, outBlue;  // DIB byte of mapped red and blue
    } const cases[] = {
        {MM_24_BIT_COLOUR, 3, 2, 1, 0, 2, 0},
        {MM_24_BIT_REVCOLOUR, 3, 0, 1, 2, 2, 0},
        {MM_32_BIT_COLOUR, 4, 2, 1, 0, 2, 0},
        {MM_32_BIT_REVCOLOUR, 4, 0, 1, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto row = display::ColourRowFor(c.type);
        ASSERT_NE(row, nullptr);
        const std::size_t n = 37;
        std::vector<std::uint8_t> in(n * std::size_t(c.bytes)), out(in.size(), 0xEE);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = std::uint8_t(i * 13 + 5);
        row(in.data(), n, map.data(), out.data());
        for (std::size_t x = 0; x < n; ++x) {
            const std::uint8_t* s = &in[x * std::size_t(c.bytes)];
            const std::uint8_t* d = &out[x * std::size_t(c.bytes)];
            EXPECT_EQ(d[c.outRed], R(s[c.red]));
            EXPECT_EQ(d[1], G(s[c.green]));
            EXPECT_EQ(d[c.outBlue], B(s[c.blue]));
            if (c.bytes == 4) {
                EXPECT_EQ(d[3], 0xEE);
            }
        }
    }
    for (int type :
         {int(MM_8_BIT_GREY), int(MM_16_BIT_GREY), int(MM_32_BIT_FLOAT), int(MM_48_BIT_COLOUR), 99})
        EXPECT_EQ(display::ColourRowFor(type), nullptr) << type;
}

} // namespace colour_rows_test

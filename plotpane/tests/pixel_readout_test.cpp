// The read-out texts per pixel type and the zoom entry's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagestore/images.h"
#include "pixel_readout.h"

namespace {

// Checks the text shown for the pixel under the cursor and the percentage read from a typed zoom.
// Raw pixels go in as bytes; Bytes copies a number's memory, so multi-byte pixels have the host's
// byte order. Both tests walk a table through one function, and an empty result means an
// unsupported type or a refused entry.
template <class T> std::vector<std::uint8_t> Bytes(T value) {
    std::vector<std::uint8_t> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

TEST(PixelReadout, TextsPerType) {
    struct Case {
        int type;
        std::vector<std::uint8_t> pixel;
        const char* text;
    };
    // A 12-bit pixel keeps its low 12 bits: 0xF123 becomes 0x123, which is 291. MM_24_BIT_COLOUR
    // stores blue first, so bytes 10, 20, 30 read as (30, 20, 10). Floats print with up to 15
    // significant digits, which is why 0.1f shows its rounding error.
    const Case cases[] = {
        {MM_8_BIT_GREY, {200}, "(X = 3, Y = 7) Intensity = 200"},
        {MM_8_BIT_BINARY, {255}, "(X = 3, Y = 7) Intensity = 255"},
        {MM_16_BIT_GREY, Bytes<std::uint16_t>(40000), "(X = 3, Y = 7) Intensity = 40000"},
        {MM_12_BIT_GREY, Bytes<std::uint16_t>(0xF123), "(X = 3, Y = 7) Intensity = 291"},
        {MM_32_BIT_FLOAT, Bytes<float>(1.5f), "(X = 3, Y = 7) Intensity = 1.5"},
        {MM_32_BIT_FLOAT, Bytes<float>(-0.25f), "(X = 3, Y = 7) Intensity = -0.25"},
        {MM_32_BIT_FLOAT, Bytes<float>(1e20f), "(X = 3, Y = 7) Intensity = 1.00000002004088E20"},
        {MM_32_BIT_FLOAT, Bytes<float>(0.1f), "(X = 3, Y = 7) Intensity = 0.100000001490116"},
        {MM_24_BIT_COLOUR, {10, 20, 30}, "(X = 3, Y = 7) Intensity (RGB) = (30, 20, 10)"},
        {MM_24_BIT_REVCOLOUR, {10, 20, 30}, "(X = 3, Y = 7) Intensity (RGB) = (10, 20, 30)"},
    };
    for (const Case& c : cases) {
        const auto text = plotpane::PixelReadoutText(c.type, c.pixel.data(), 3, 7);
        // Ends the test before an empty result is dereferenced below.
        ASSERT_TRUE(text) << c.type;
        EXPECT_EQ(*text, c.text);
    }
    const std::vector<std::uint8_t> wide(16, 1);
    for (int type : {int(MM_1_BIT_BINARY), int(MM_32_BIT_GREY), int(MM_64_BIT_FLOAT),
                     int(MM_32_BIT_COLOUR), int(MM_48_BIT_COLOUR), 99, -1})
        EXPECT_FALSE(plotpane::PixelReadoutText(type, wide.data(), 0, 0)) << type;
}

TEST(PixelReadout, ZoomEntryAcceptsWholeNumbersFrom3To3200) {
    EXPECT_EQ(plotpane::ZoomEntryPrompt(), "Enter Zoom (3% to3200%)");
    struct Case {
        const char* text;
        int percent; // 0: refused
    };
    const Case cases[] = {{"50", 50}, {"3", 3},   {"3200", 3200},    {"+75", 75}, {"3201", 0},
                          {"2", 0},   {"-50", 0}, {"abc", 0},        {"", 0},     {"50%", 0},
                          {" 50", 0}, {"5.0", 0}, {"99999999999", 0}};
    for (const Case& c : cases) {
        // 0 can stand for a refusal because it lies outside 3 to 3200.
        const auto percent = plotpane::ZoomPercentOfText(c.text);
        EXPECT_EQ(percent.value_or(0), c.percent) << c.text;
    }
}

} // namespace

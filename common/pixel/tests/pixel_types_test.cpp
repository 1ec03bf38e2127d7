/*
 * Checks the per-type facts of the nineteen pixel types, the mapping of float values to
 * display-map indexes, and the saturating conversions. Where the store has its own answer,
 * GetPixelTypeInfo supplies the expected bytes and names; other expectations are worked by hand in
 * tables, and numpy judges the float-to-integer casts. Loops pass a type number to VisitPixelType,
 * which hands a generic lambda a tag, so that run-time numbers reach compile-time facts such as
 * kChannels and kIsColour. The tests use no fixture and share no state, so they can run in any
 * order.
 */
#include "pixel/pixel_types.h"

#include "testsupport/testsupport.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace pixel;

namespace pixel_types_test {

// Holds three sources of a pixel's size against each other: sizeof of the tag's Pixel, PixelBytes
// by number, and the store's table. Padding added to a pixel struct, say Bgr24 growing from 3
// bytes to 4, would fail here.
TEST(PixelTypes, EachOfTheNineteenHasTheStoresSize) {
    for (int type = 0; type < kPixelTypeCount; ++type) {
        char name[32];
        // -1 is no pixel type, so a visitor that is not called fails the comparison below even for
        // type 0.
        int visited = -1;
        std::size_t size = 0;
        EXPECT_TRUE(VisitPixelType(type, [&](auto tag) {
            visited = decltype(tag)::kType;
            size = sizeof(typename decltype(tag)::Pixel);
        }));
        EXPECT_EQ(visited, type);
        EXPECT_EQ(size, std::size_t(GetPixelTypeInfo(type, name))) << type;
        EXPECT_EQ(PixelBytes(type), std::uint32_t(GetPixelTypeInfo(type, name))) << type;
    }
}

// A refused number must give false without the callable being run, and a size of 0. 19 is the
// first number past the last type; 256 would turn into type 0 if the number were cut to a byte on
// the way.
TEST(PixelTypes, NumbersThatAreNoTypeAreRefused) {
    for (int type : {-1, 19, 20, 255, 256, INT_MIN, INT_MAX}) {
        bool called = false;
        EXPECT_FALSE(VisitPixelType(type, [&](auto) { called = true; })) << type;
        EXPECT_FALSE(called);
        EXPECT_EQ(PixelBytes(type), 0u);
    }
}

// 12- and 16-bit grey share std::uint16_t, so kMaximum (4095 against 65535) is what tells them
// apart. A 48-bit colour has a one-byte pixel, so by its C++ type it is a grey and not a colour.
TEST(PixelTypes, KindsAndRanges) {
    static_assert(std::is_same_v<PixelOf<MM_12_BIT_GREY>, std::uint16_t>);
    static_assert(std::is_same_v<PixelOf<MM_32_BIT_GREY>, std::uint32_t>);
    static_assert(std::is_same_v<PixelOf<MM_64_BIT_GREY>, std::uint64_t>);
    static_assert(std::is_same_v<PixelOf<MM_32_BIT_FLOAT>, float>);
    static_assert(std::is_same_v<PixelOf<MM_64_BIT_FLOAT>, double>);
    static_assert(std::is_same_v<PixelOf<MM_48_BIT_COLOUR>, std::uint8_t>);
    static_assert(std::is_same_v<PixelOf<MM_1_BIT_BINARY>, std::uint8_t>);
    static_assert(kIsColour<PixelOf<MM_24_BIT_REVCOLOUR>> && !kIsGrey<Bgra32>);
    static_assert(kIsGrey<PixelOf<MM_16_BIT_GREY>> && !kIsColour<Complex64> && !kIsGrey<Complex64>);
    static_assert(PixelTag<MM_12_BIT_GREY>::kMaximum == 4095.0);
    static_assert(PixelTag<MM_16_BIT_GREY>::kMaximum == 65535.0);
    int colours = 0, greys = 0;
    for (int type = 0; type < kPixelTypeCount; ++type)
        VisitPixelType(type, [&](auto tag) {
            using P = typename decltype(tag)::Pixel;
            colours += kIsColour<P>;
            greys += kIsGrey<P>;
        });
    // The predicates judge the C++ pixel, not the type's name, so the four 36- and 48-bit colours
    // count as greys: 19 types less 4 colours less 1 complex leaves 14.
    EXPECT_EQ(colours, 4);
    EXPECT_EQ(greys, 14); // every type but the four colours and complex
}

// The facts of each type by number, against the store's own table: its
// bytes per pixel, and its names, where exactly the four colour types say
// "colour".
TEST(PixelTypes, FactsByNumberAgreeWithTheStoresTable) {
    struct Case {
        int type;
        int channels;
        double maximum;
        std::uint32_t mapRange;  // MapIndexRange
        std::uint32_t narrowMap; // MapTableSize with narrow data
    };
    // The two map columns differ only for 12- and 16-bit grey, where narrow data takes a quarter
    // of the range: 4096 / 4 = 1024 and 65536 / 4 = 16384. Channels do not decide the map size:
    // the 36- and 48-bit colours have 1 channel and complex has 2, yet all of them have 768
    // entries, three parts of 256.
    const Case cases[] = {
        {MM_1_BIT_BINARY, 1, 255, 256, 256},
        {MM_4_BIT_BINARY, 1, 255, 256, 256},
        {MM_8_BIT_BINARY, 1, 255, 256, 256},
        {MM_8_BIT_GREY, 1, 255, 256, 256},
        {MM_12_BIT_GREY, 1, 4095, 4096, 1024},
        {MM_16_BIT_GREY, 1, 65535, 65536, 16384},
        {MM_32_BIT_GREY, 1, 4294967295.0, 65536, 65536},
        {MM_64_BIT_GREY, 1, 18446744073709551615.0, 256, 256},
        {MM_24_BIT_COLOUR, 3, 255, 768, 768},
        {MM_32_BIT_FLOAT, 1, FLT_MAX, 65536, 65536},
        {MM_64_BIT_FLOAT, 1, DBL_MAX, 256, 256},
        {MM_32_BIT_COLOUR, 3, 255, 768, 768},
        {MM_24_BIT_REVCOLOUR, 3, 255, 768, 768},
        {MM_32_BIT_REVCOLOUR, 3, 255, 768, 768},
        {MM_36_BIT_COLOUR, 1, 255, 768, 768},
        {MM_36_BIT_REVCOLOUR, 1, 255, 768, 768},
        {MM_48_BIT_COLOUR, 1, 255, 768, 768},
        {MM_48_BIT_REVCOLOUR, 1, 255, 768, 768},
        {MM_64_BIT_COMPLEX, 2, FLT_MAX, 768, 768},
    };
    // The loop visits only the rows written above, so a type added without its row has to be
    // caught by this count.
    ASSERT_EQ(std::size(cases), std::size_t(kPixelTypeCount));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        char name[32] = {};
        EXPECT_EQ(PixelBytes(c.type), std::uint32_t(GetPixelTypeInfo(c.type, name)));
        EXPECT_EQ(IsColourType(c.type), std::string(name).find("colour") != std::string::npos);
        EXPECT_EQ(PixelChannels(c.type), c.channels);
        EXPECT_EQ(PixelMaximum(c.type), c.maximum);
        EXPECT_EQ(MapIndexRange(c.type), c.mapRange);
        EXPECT_EQ(MapTableSize(c.type, false), c.mapRange);
        EXPECT_EQ(MapTableSize(c.type, true), c.narrowMap);
        EXPECT_TRUE(MapTableSizeFits(c.type, c.mapRange));
        EXPECT_TRUE(MapTableSizeFits(c.type, c.narrowMap));
        // Only the full and the narrow size fit; one entry more than the full range must be
        // refused.
        EXPECT_FALSE(MapTableSizeFits(c.type, c.mapRange + 1));
        // 1024 is a real size for 12-bit grey with narrow data and for no other row, so a check
        // that accepted 1024 for every type would fail.
        EXPECT_EQ(MapTableSizeFits(c.type, 1024), c.mapRange == 1024 || c.narrowMap == 1024);
        VisitPixelType(c.type, [&](auto tag) {
            EXPECT_EQ(decltype(tag)::kChannels, c.channels);
            EXPECT_EQ(kIsColour<typename decltype(tag)::Pixel>, IsColourType(c.type));
        });
    }
    // Numbers that are no type answer with zero or false.
    for (int type : {-1, 19, 256})
        EXPECT_TRUE(PixelChannels(type) == 0 && !IsColourType(type) && PixelMaximum(type) == 0);
}

// Float values and their map index: the map range's minimum at 0, its
// maximum at 65280 (the first index of the top level), truncated between.
TEST(PixelTypes, FloatMapIndexTruncatesTheScaledValueAndClampsTheEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v, min, max;
        std::uint32_t index;
    };
    // Inside the range the index is (v - min) * 65280 / (max - min): 1 in 0..3 gives 21760. Past
    // the maximum it jumps to 65535, and below the minimum it is 0. An empty range 5..5 still
    // splits this way, 5 to 0 and 6 to 65535, and so does the reversed range 4..2. NaN as value or
    // minimum gives 0, as does 1 in an infinite range.
    const Case cases[] = {
        {0.0, 0.0, 1.0, 0},        {1.0, 0.0, 1.0, 65280},    {0.5, 0.0, 1.0, 32640},
        {1.0, 0.0, 3.0, 21760},    {2.0, 0.0, 3.0, 43520},    {0.1, 0.0, 1.0, 6528},
        {-0.001, 0.0, 1.0, 0},     {1.001, 0.0, 1.0, 65535},  {20.0, 10.0, 20.0, 65280},
        {15.0, 10.0, 20.0, 32640}, {5.0, 5.0, 5.0, 0},        {6.0, 5.0, 5.0, 65535},
        {nan, 0.0, 1.0, 0},        {inf, 0.0, 1.0, 65535},    {-inf, 0.0, 1.0, 0},
        {0.5, nan, 1.0, 0},        {3.0, 4.0, 2.0, 0},        {5.0, 4.0, 2.0, 65535},
        {1.0, -inf, inf, 0},       {0.0, -1e30, 1e30, 32640}, {-1000.0, -1000.0, 1000.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatMapIndex(c.v, c.min, c.max), c.index)
            << c.v << " in " << c.min << ".." << c.max;
    // Each index is the truncated quotient computed in doubles.
    std::mt19937 random(57);
    // Drawn wider than the map range of -1 to 10 used below, so that both clamped ends are reached
    // as well as the scaled middle.
    std::uniform_real_distribution<float> value(-2.0f, 12.0f);
    for (int i = 0; i < 10000; ++i) {
        const double v = value(random);
        const std::uint32_t index = FloatMapIndex(v, -1.0, 10.0);
        // The range is 11 wide: v = 4.5 gives 5.5 * 65280 / 11 = 32640.
        const double scaled = std::trunc((v + 1.0) * 65280.0 / 11.0);
        EXPECT_EQ(index, v < -1.0 ? 0u : v > 10.0 ? 65535u : std::uint32_t(scaled)) << v;
    }
    static_assert(FloatMapIndex(1.0, 0.0, 2.0) == 32640); // usable in constant expressions
}

// The colour structs name the bytes in the order the store keeps them.
TEST(PixelTypes, ChannelsLieInTheStoresByteOrder) {
    // Four different values, so that any two swapped channels show. Copying 3 bytes into Bgr24 and
    // Rgb24 fills them completely only because they have no padding.
    const std::uint8_t bytes[4] = {10, 20, 30, 40};
    Bgr24 bgr;
    Bgra32 bgra;
    Rgb24 rgb;
    Rgba32 rgba;
    std::memcpy(&bgr, bytes, 3);
    std::memcpy(&bgra, bytes, 4);
    std::memcpy(&rgb, bytes, 3);
    std::memcpy(&rgba, bytes, 4);
    EXPECT_EQ(bgr, (Bgr24{10, 20, 30}));
    EXPECT_EQ(bgr.blue, 10);
    EXPECT_EQ(bgr.red, 30);
    EXPECT_EQ(bgra.fourth, 40);
    EXPECT_EQ(rgb.red, 10);
    EXPECT_EQ(rgb.blue, 30);
    EXPECT_EQ(rgba.blue, 30);
    EXPECT_EQ(rgba.fourth, 40);
    Complex64 c{1.5f, -2.0f};
    float parts[2];
    std::memcpy(parts, &c, sizeof parts);
    EXPECT_EQ(parts[0], 1.5f);
    EXPECT_EQ(parts[1], -2.0f);
}

// The fraction is dropped towards zero, so 255.9 is still 255 and -3.7 becomes -3, while values
// beyond the target's range stop at its nearer limit.
TEST(SaturateCast, ClampsTruncatesAndZeroesNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(SaturateCast<std::uint8_t>(-1.0), 0);
    EXPECT_EQ(SaturateCast<std::uint8_t>(7.9), 7);
    EXPECT_EQ(SaturateCast<std::uint8_t>(255.9), 255);
    EXPECT_EQ(SaturateCast<std::uint8_t>(256.0), 255);
    EXPECT_EQ(SaturateCast<std::uint8_t>(nan), 0);
    EXPECT_EQ(SaturateCast<std::uint8_t>(inf), 255);
    EXPECT_EQ(SaturateCast<std::uint8_t>(-inf), 0);
    EXPECT_EQ(SaturateCast<std::uint16_t>(70000.0), 65535);
    EXPECT_EQ(SaturateCast<std::uint16_t>(-0.99), 0);
    EXPECT_EQ(SaturateCast<std::int16_t>(-3.7), -3);
    EXPECT_EQ(SaturateCast<std::int16_t>(-40000.0), -32768);
    EXPECT_EQ(SaturateCast<std::uint32_t>(5e9f), 4294967295u);
    EXPECT_EQ(SaturateCast<std::uint32_t>(-3.5f), 0u);
    // This is 2^31, one above INT32_MAX. No float equals INT32_MAX, and rounding that limit to
    // float gives 2^31 too, so a bare "greater than the limit" test in float would let this value
    // through to an undefined cast.
    EXPECT_EQ(SaturateCast<std::int32_t>(2147483648.0f), INT32_MAX);
    EXPECT_EQ(SaturateCast<std::int32_t>(-2147483649.0), INT32_MIN);
    // 2^64, one above the largest value, for the same reason in double. The next line's 1e19 lies
    // above INT64_MAX but still fits, so it must come through unchanged.
    EXPECT_EQ(SaturateCast<std::uint64_t>(1.8446744073709552e19), UINT64_MAX);
    EXPECT_EQ(SaturateCast<std::uint64_t>(1e19), 10000000000000000000ull);
    EXPECT_EQ(SaturateCast<std::int64_t>(-1e30), INT64_MIN);
    // Integers into integers.
    EXPECT_EQ(SaturateCast<std::uint8_t>(300), 255);
    EXPECT_EQ(SaturateCast<std::uint8_t>(-5), 0);
    EXPECT_EQ(SaturateCast<std::int16_t>(40000u), 32767);
    EXPECT_EQ(SaturateCast<std::int16_t>(-40000), -32768);
    // The sign has to be judged before any conversion to unsigned, which would wrap -1 to
    // 4294967295.
    EXPECT_EQ(SaturateCast<std::uint32_t>(std::int64_t(-1)), 0u);
    EXPECT_EQ(SaturateCast<std::int64_t>(UINT64_MAX), INT64_MAX);
    // The low 16 bits of 65536 are all zero, so a plain cast would give 0 instead of the limit.
    EXPECT_EQ(SaturateCast<std::uint16_t>(std::uint64_t(65536)), 65535);
    EXPECT_EQ(SaturateCast<std::uint64_t>(std::int8_t(-1)), 0u);
    EXPECT_EQ(SaturateCast<std::int32_t>(std::uint32_t(7)), 7);
    // Into floating types.
    EXPECT_EQ(SaturateCast<float>(1e300), FLT_MAX);
    EXPECT_EQ(SaturateCast<float>(-1e300), -FLT_MAX);
    // Only finite values clamp to FLT_MAX; infinity and NaN have float forms of their own and keep
    // them, unlike in the integer casts above.
    EXPECT_EQ(SaturateCast<float>(inf), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(SaturateCast<float>(nan)));
    EXPECT_EQ(SaturateCast<float>(0.1), 0.1f);
    EXPECT_EQ(SaturateCast<double>(UINT64_MAX), 18446744073709551616.0);
}

// The limit comes from the pixel type, not from its C++ pixel: 5000 fits a std::uint16_t but must
// stop at 4095 for 12-bit grey.
TEST(SaturatePixel, ClampsToTheTypesRange) {
    EXPECT_EQ(SaturatePixel<MM_12_BIT_GREY>(5000), 4095);
    EXPECT_EQ(SaturatePixel<MM_12_BIT_GREY>(4095.7), 4095);
    EXPECT_EQ(SaturatePixel<MM_12_BIT_GREY>(-1), 0);
    EXPECT_EQ(SaturatePixel<MM_12_BIT_GREY>(1234.9), 1234);
    EXPECT_EQ(SaturatePixel<MM_16_BIT_GREY>(70000.0), 65535);
    EXPECT_EQ(SaturatePixel<MM_8_BIT_BINARY>(-7), 0);
    EXPECT_EQ(SaturatePixel<MM_32_BIT_GREY>(-1.0), 0u);
    EXPECT_EQ(SaturatePixel<MM_32_BIT_GREY>(1e12), 4294967295u);
    EXPECT_EQ(SaturatePixel<MM_64_BIT_GREY>(1e30), UINT64_MAX);
    EXPECT_EQ(SaturatePixel<MM_32_BIT_FLOAT>(1e40), FLT_MAX);
    EXPECT_EQ(SaturatePixel<MM_64_BIT_FLOAT>(-2.5f), -2.5);
}

// numpy judges the float-to-integer casts: truncate, clip, NaN to 0.
TEST(SaturateCast, AgreesWithNumpyOnRandomValues) {
    // The fixed seed makes a failure repeatable. The wide range passes the 32-bit limits and the
    // narrow one the 8- and 16-bit limits, since few values within ±1e11 would land inside the
    // small types.
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> wide(-1e11, 1e11);
    std::uniform_real_distribution<double> narrow(-70000.0, 70000.0);
    // Edges that random draws would hardly hit: 65535.9 and 4294967295.9 lie above their type's
    // limit yet truncate to exactly that limit.
    std::vector<double> values = {
        0.0,     -0.0,     0.5,          -0.5,         255.5,
        65535.9, -32768.9, 2147483647.5, 4294967295.9, std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 500; ++i)
        values.push_back(i % 2 ? wide(random) : narrow(random));
    std::ostringstream text;
    // 17 significant digits bring a double back unchanged from text, so Python works on the same
    // values.
    text.precision(17);
    for (double v : values)
        text << v << "\n";

    std::vector<std::string> ours;
    for (double v : values) {
        std::ostringstream line;
        // The cast to int makes the stream print a number; a std::uint8_t would be written as a
        // character.
        line << int(SaturateCast<std::uint8_t>(v)) << " " << SaturateCast<std::uint16_t>(v) << " "
             << SaturateCast<std::int16_t>(v) << " " << SaturateCast<std::int32_t>(v) << " "
             << SaturateCast<std::uint32_t>(v);
        ours.push_back(line.str());
    }

    // The columns must keep the order of the C++ line above: uint8, uint16, int16, int32, uint32.
    // NaN is replaced before the final astype, because an integer has no value for it.
    auto python = testsupport::runPython(
        "import sys, numpy as np\n"
        "x = np.array([float(l) for l in sys.stdin.read().split()])\n"
        "def cast(t):\n"
        "    i = np.iinfo(t)\n"
        "    y = np.nan_to_num(np.trunc(x), nan=0.0)\n"
        "    return np.clip(y, i.min, i.max).astype(np.int64)\n"
        "cols = [cast(t) for t in (np.uint8, np.uint16, np.int16, np.int32, np.uint32)]\n"
        "for row in zip(*cols):\n"
        "    print(' '.join(str(int(v)) for v in row))\n",
        {}, text.str());
    // Checked first, so that a Python that fails to run or lacks numpy reports its own error text
    // instead of a missing line.
    ASSERT_EQ(python.exitCode, 0) << python.err;
    std::istringstream lines(python.out);
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(ours[i], line) << values[i];
    }
}

} // namespace pixel_types_test

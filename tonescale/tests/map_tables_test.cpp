/*
 * Checks the lookup tables that turn pixel values into display bytes, from the bare curve up to
 * the table block kept for an image's channel. The first tests call the curve, colour packing and
 * grey fill functions directly on plain arrays. The MapTables tests go through the store: they set
 * a channel's range, type and coefficient, call InitialiseChannelMap, then read back the block and
 * the repaired range. Two tests write their tables to a binary file and let a Python model judge
 * them, so the record layout here and in the model scripts must agree.
 */
#include "bit_depth.h"
#include "map_curve.h"
#include "map_table.h"
#include "tonescale_fixture.h"

#include <cmath>
#include <fstream>
#include <numeric>

using namespace tonescale;
using namespace tonescale_test;

namespace map_tables_test {

// `type` holds the curve number together with its flag bits, and `n` is the table length in
// entries of one byte.
std::vector<uint8_t> Curve(uint32_t n, int type, double g) {
    std::vector<uint8_t> t(n);
    FillMapCurve(t.data(), n, type, g);
    return t;
}

// Every curve, table size, inversion and a few gamma coefficients against
// the float64 model (single-precision ln(n) for the log curves).
TEST(MapCurve, EqualsTheNumpyModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    testsupport::TempDir dir;
    const auto file = dir / "curves.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (uint32_t n : {256u, 1024u, 4096u, 16384u, 65536u})
            for (int curve = 0; curve <= 10; ++curve)
                for (int flags : {0, int(MM_MAP_INVERT), int(MM_MAP_EXCLUDE)})
                    for (double g : {0.0, 0.45, 1.0, 2.2, 60.0}) {
                        // Only curve 0 runs through all five coefficients; the other ten run once,
                        // with 1.0. That makes 5 sizes * 3 flag settings * (5 + 10) = 225 tables,
                        // the number expected from the script below.
                        if (curve != 0 && g != 1.0)
                            continue;
                        const int type = curve | flags;
                        auto t = Curve(n, type, g);
                        // One record is n (4 bytes), type (4), g (8) and then n table bytes, in
                        // the machine's own byte order and without padding. The size comes first
                        // because the table's length varies.
                        out.write(reinterpret_cast<const char*>(&n), 4);
                        out.write(reinterpret_cast<const char*>(&type), 4);
                        out.write(reinterpret_cast<const char*>(&g), 8);
                        out.write(reinterpret_cast<const char*>(t.data()), n);
                    }
    }
    auto r = testsupport::run(
        {testsupport::python(),
         std::string(TARVINE_SOURCE_DIR) + "/tonescale/tests/oracle/map_curve_model.py",
         file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0 225\n") << r.err;
}

TEST(MapCurve, FixedPoints) {
    auto linear = Curve(256, MM_MAP_LINEAR, 1);
    std::vector<uint8_t> identity(256);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(linear, identity);
    EXPECT_EQ(Curve(256, MM_MAP_COSINE, 1)[0], 255);
    EXPECT_EQ(Curve(256, MM_MAP_COSINE | MM_MAP_INVERT, 1)[255], 255);
    // Single-precision ln(256) lies above the true value.
    EXPECT_EQ(Curve(256, MM_MAP_LOG_E, 1)[255], 254);
    // A curve number above 9 is gamma.
    EXPECT_EQ(Curve(1024, 12, 2.0), Curve(1024, MM_MAP_GAMMA, 2.0));
}

TEST(PackedColour, PacksAndUnpacks) {
    // The first argument lands in bits 16 to 23 and the last in the lowest byte, with a constant 1
    // in the top byte. The colour range test below uses the first as blue and the last as red.
    EXPECT_EQ(PackColour(30, 20, 10), 0x01000000 + 30 * 65536 + 20 * 256 + 10);
    uint8_t b[4];
    UnpackColour(0x01000000 + 10 + 256 * 20 + 65536 * 30, b);
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{30, 20, 10, 1}));
    // The fraction is cut, which leaves 0x01000000. NaN and 1e12 have no 32-bit integer value, and
    // converting them directly would be undefined behaviour, so 0 is expected.
    EXPECT_EQ(PackedFromDouble(16777216.9), 16777216);
    EXPECT_EQ(PackedFromDouble(std::nan("")), 0);
    EXPECT_EQ(PackedFromDouble(1e12), 0);
    // NaN goes to the first index, 9.99 is cut to 9, and a huge value stops at the last index, 9
    // for a size of 10.
    EXPECT_EQ(ClampedIndex(std::nan(""), 10), 0u);
    EXPECT_EQ(ClampedIndex(9.99, 10), 9u);
    EXPECT_EQ(ClampedIndex(1e30, 10), 9u);
}

TEST(GreyFill, RangeRules) {
    std::vector<uint8_t> curve(256);
    std::iota(curve.begin(), curve.end(), 0);
    // A 7 at the start of the curve shows which entries were taken from there; a 0 could also come
    // from elsewhere.
    curve[0] = 7;
    std::vector<uint8_t> t(256);
    // The range has no width, so there is nothing to divide by. Entries up to 100 take the curve's
    // first value and those above take its last. With the final argument true, entries above the
    // range take the first value too.
    FillGreyTable(t.data(), curve.data(), 256, 100, 100, false);
    EXPECT_EQ(t[99], 7);
    EXPECT_EQ(t[100], 7);
    EXPECT_EQ(t[101], 255);
    FillGreyTable(t.data(), curve.data(), 256, 100, 100, true);
    EXPECT_EQ(t[101], 7);
    // A fractional range: every index stays inside the curve.
    FillGreyTable(t.data(), curve.data(), 256, 0.25, 0.75, false);
    EXPECT_EQ(t[0], 7);
    EXPECT_EQ(t[1], 255);
    // Every ordered comparison with NaN is false, so the fill needs a defined result here as well:
    // the curve's first value.
    FillGreyTable(t.data(), curve.data(), 256, std::nan(""), std::nan(""), false);
    EXPECT_EQ(t[5], 7);
}

class MapTables : public TonescaleStore {};

TEST_F(MapTables, EightBitIdentityAndRepairs) {
    MM_IMAGE_HANDLE im = image(16, 16, MM_8_BIT_GREY);
    setRange(im, 0, 255);
    MM_HANDLE block = InitialiseChannelMap(im, Zero());
    ASSERT_NE(block, 0u);
    auto t = table(block);
    ASSERT_EQ(t.size(), 256u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);
    // Reversed range and an invalid coefficient are repaired in the record.
    setRange(im, 200, 50, MM_MAP_GAMMA, 60);
    block = InitialiseChannelMap(im, Zero());
    EXPECT_EQ(range(im), std::make_pair(50.0, 200.0));
    double c = 0;
    MM_GetChannelMapCoefficient(im, Zero(), &c);
    EXPECT_EQ(c, 1.0);
    // A gamma coefficient of 0 has to act like 1, which over the range 0 to 255 gives the identity
    // again.
    setRange(im, 0, 255, MM_MAP_GAMMA, 0);
    t = table(InitialiseChannelMap(im, Zero()));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], uint8_t(i * 255.0 / 255)) << i;
}

TEST_F(MapTables, SizesFollowTheBitDepthStates) {
    // `plain` is the table size before the image is marked with the state and `marked` the size
    // after. Ten bits shrink a 12-bit table to 2^10 = 1024 and fourteen bits shrink a 16-bit table
    // to 2^14 = 16384; the other two pairs keep the full size.
    struct Case {
        int type;
        BitState state;
        uint32_t plain, marked;
    } cases[] = {
        {MM_12_BIT_GREY, BitState::Ten, 4096, 1024},
        {MM_12_BIT_GREY, BitState::Eleven, 4096, 4096},
        {MM_16_BIT_GREY, BitState::Fourteen, 65536, 16384},
        {MM_16_BIT_GREY, BitState::Ten, 65536, 65536},
    };
    for (const Case& k : cases) {
        MM_IMAGE_HANDLE im = image(8, 8, k.type);
        setRange(im, 0, 100);
        MM_HANDLE block = InitialiseChannelMap(im, Zero());
        EXPECT_EQ(MM_GetHandleSize(block), k.plain);
        ASSERT_TRUE(SetBitState(im, k.state, true));
        // The block of the wrong size is made again.
        block = InitialiseChannelMap(im, Zero());
        // Use the handle from the second call from here on, as the earlier one belonged to the
        // block that was replaced.
        EXPECT_EQ(MM_GetHandleSize(block), k.marked);
        EXPECT_EQ(MM_GetChannelMap(im, Zero()), block);
    }
    for (int type : {MM_32_BIT_GREY, MM_32_BIT_FLOAT}) {
        MM_IMAGE_HANDLE im = image(8, 8, type);
        EXPECT_EQ(MM_GetHandleSize(InitialiseChannelMap(im, Zero())), 65536u);
    }
}

// Tables built through the store (sizes from the bit-depth states, the
// range repaired and laid over the curve) against the numpy model.
TEST_F(MapTables, GreyTablesEqualTheNumpyModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // The ranges cover the awkward shapes: fractional limits, reversed limits (3000 to 1000), no
    // width (5000 to 5000), limits beyond the table (-50 to 70000) and a range between two whole
    // indexes (0.5 to 0.75).
    struct Case {
        int type;
        BitState state;
        bool marked;
        int map;
        double coefficient, min, max;
    } cases[] = {
        {MM_8_BIT_GREY, BitState::Ten, false, MM_MAP_GAMMA | MM_MAP_INVERT, 2.2, 20, 200},
        {MM_8_BIT_GREY, BitState::Ten, false, MM_MAP_LOG_E | MM_MAP_EXCLUDE, 1, 30.5, 90.25},
        {MM_12_BIT_GREY, BitState::Ten, true, MM_MAP_SINE | MM_MAP_EXCLUDE, 1, 100.5, 700.25},
        {MM_12_BIT_GREY, BitState::Eleven, true, MM_MAP_EXP_10, 1, 3000, 1000},
        {MM_16_BIT_GREY, BitState::Fourteen, true, MM_MAP_LINEAR, 1, 5000, 5000},
        {MM_16_BIT_GREY, BitState::Fourteen, false, MM_MAP_SQUARE_ROOT, 1, -50, 70000},
        {MM_32_BIT_GREY, BitState::Ten, false, MM_MAP_COSINE | MM_MAP_INVERT, 1, 0.5, 0.75},
    };
    testsupport::TempDir dir;
    const auto file = dir / "tables.bin";
    {
        std::ofstream out(file, std::ios::binary);
        for (const Case& c : cases) {
            MM_IMAGE_HANDLE im = image(8, 8, c.type);
            if (c.marked) {
                // The state must be set before the map is initialised, because it decides the
                // table's size.
                ASSERT_TRUE(SetBitState(im, c.state, true));
            }
            setRange(im, c.min, c.max, c.map, c.coefficient);
            auto t = table(InitialiseChannelMap(im, Zero()));
            // The table helper returns an empty vector when the block cannot be locked.
            ASSERT_FALSE(t.empty());
            const uint32_t n = uint32_t(t.size());
            // The model gets the range as it stands after the repair, not the limits of the case,
            // so it checks the fill and not the swapping.
            const auto [lo, hi] = range(im);
            out.write(reinterpret_cast<const char*>(&n), 4);
            out.write(reinterpret_cast<const char*>(&c.map), 4);
            out.write(reinterpret_cast<const char*>(&c.coefficient), 8);
            out.write(reinterpret_cast<const char*>(&lo), 8);
            out.write(reinterpret_cast<const char*>(&hi), 8);
            out.write(reinterpret_cast<const char*>(t.data()), n);
        }
    }
    auto r = testsupport::run(
        {testsupport::python(),
         std::string(TARVINE_SOURCE_DIR) + "/tonescale/tests/oracle/grey_fill_model.py",
         file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0 7\n") << r.err;
}

TEST_F(MapTables, FloatTableIsTheCurve) {
    MM_IMAGE_HANDLE im = image(4, 4, MM_32_BIT_FLOAT);
    // The range 10 to 20 must leave no trace: for float images the table is the bare curve over
    // 65536 entries.
    setRange(im, 10, 20, MM_MAP_SQUARE_ROOT);
    EXPECT_EQ(table(InitialiseChannelMap(im, Zero())), Curve(65536, MM_MAP_SQUARE_ROOT, 1));
}

TEST_F(MapTables, ColourTables) {
    MM_IMAGE_HANDLE im = image(4, 4, MM_24_BIT_COLOUR);
    // A range of 0 to 0 is replaced by the full one, in which each colour component runs from 0 to
    // 255 under the constant top byte.
    setRange(im, 0.0, 0.0);
    MM_HANDLE block = InitialiseChannelMap(im, Zero());
    ASSERT_NE(block, 0u);
    EXPECT_EQ(range(im), std::make_pair(double(0x01000000), double(0x01FFFFFF)));
    auto t = table(block);
    // Three tables of 256 entries lie one after another: red from 0, green from 256 and blue from
    // 512.
    ASSERT_EQ(t.size(), 768u);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(t[i], i % 256);
    // Component ranges: red 10..20, green 0..255, blue swapped 200 <- 100.
    setRange(im, PackColour(200, 0, 10), PackColour(100, 255, 20));
    t = table(InitialiseChannelMap(im, Zero()));
    // Only blue was reversed, so only blue is swapped: the low limit now has blue 100 beside the
    // unchanged green 0 and red 10.
    EXPECT_EQ(range(im).first, PackColour(100, 0, 10));
    EXPECT_EQ(t[9], 0);
    // The width counts both ends, 20 - 10 + 1 = 11, so red 15 gives 5 * 256 / 11 = 116 in whole
    // numbers. In the same way blue 150 gives 50 * 256 / 101 = 126.
    EXPECT_EQ(t[15], (15 - 10) * 256 / 11);
    EXPECT_EQ(t[21], 255);
    EXPECT_EQ(t[256 + 128], 128);
    EXPECT_EQ(t[512 + 100], 0);
    EXPECT_EQ(t[512 + 150], (150 - 100) * 256 / 101);
}

TEST_F(MapTables, ColourImageAtAnotherPositionBuildsChannelZero) {
    const MM_VECTOR sizes{{6, 6, 3, 1, 1, 1, 1, 1, 1, 1}};
    MM_IMAGE_HANDLE im = MM_CreateNDIM(sizes, MM_32_BIT_COLOUR, 1);
    ASSERT_NE(im, 0u);
    MM_VECTOR at = Zero();
    // The third plane is asked for, but the block returned must be the one stored at position
    // zero.
    at.Position[2] = 2;
    MM_HANDLE block = InitialiseChannelMap(im, at);
    EXPECT_EQ(block, MM_GetChannelMap(im, Zero()));
}

TEST_F(MapTables, BadInput) {
    EXPECT_EQ(InitialiseChannelMap(0, Zero()), 0u);
    MM_IMAGE_HANDLE im = image(4, 4, MM_8_BIT_GREY);
    // The handle keeps its number after the delete but no longer names an image, and must be
    // refused just like 0.
    ASSERT_EQ(MM_DeleteImage(im), 1);
    EXPECT_EQ(InitialiseChannelMap(im, Zero()), 0u);
}

} // namespace map_tables_test

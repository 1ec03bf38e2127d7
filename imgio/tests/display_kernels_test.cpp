// The row kernels of the display conversion and the 36-bit unpacking
// against their plain per-pixel definitions, over row lengths that leave
// every tail of the wide loops, tables shorter and longer than the index
// range, and the float edge values; every instruction-set variant the
// processor runs, each through a table padded once.
#include "tiff_convert_slice.h"
#include "tiff_convert_slice_rows.h"
#include "tiff_unpack36.h"
#include "tiff_unpack36_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace displaykernels {

// Checks the row kernels for 16-bit, float and packed 36-bit pixels against slow models that
// compute one pixel at a time. For the display rows, the general function is first compared with
// the model, and each variant must then equal that result byte for byte. The unpacking variants
// are compared with the bit layout directly. Output buffers have one extra element with a known
// filler, which shows a write past the row.
uint8_t modelU16(uint16_t v, uint16_t mask, const std::vector<uint8_t>& table) {
    return table[std::min<size_t>(v & mask, table.size() - 1)];
}

uint8_t modelFloat(float f, double min, double max, const std::vector<uint8_t>& table) {
    const double v = f;
    // Equal limits would divide by zero, so the span becomes 1. With both at 2.0, the value 2.0
    // gives index 0 and 3.0 gives 65535.
    const double span = max == min ? 1.0 : max - min;
    size_t index;
    // Written as a negation so that NaN, which fails every comparison, also lands on index 0.
    if (!(v >= min))
        index = 0;
    else if (v > max)
        index = 65535;
    else
        index = static_cast<size_t>((v - min) * (65280.0 / span));
    return table[std::min(index, table.size() - 1)];
}

// Every tail of the wide loops, and a row longer than the float kernels'
// blocks of indices.
std::vector<size_t> rowLengths() {
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 37; ++n)
        lengths.push_back(n);
    lengths.push_back(1100);
    return lengths;
}

std::vector<uint8_t> kernelTable(size_t n) {
    std::vector<uint8_t> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = static_cast<uint8_t>(i * 31 + i / 256);
    return t;
}

TEST(DisplayKernels, SixteenBitRowsEqualTheClampedLookUp) {
    // A fixed seed gives the same rows in each run, so a failure can be repeated.
    std::mt19937 random(3);
    struct Case {
        uint16_t mask;
        size_t tableSize;
    };
    // Covers tables shorter than the masked range, where the index is clamped (16384 entries stop
    // at 16383), tables that fit it exactly, and a single entry that serves every pixel.
    for (const Case c : {Case{0xFFFF, 16384}, Case{0xFFFF, 65536}, Case{0x0FFF, 4096},
                         Case{0x0FFF, 256}, Case{0xFFFF, 1}})
        for (const size_t n : rowLengths()) {
            const auto table = kernelTable(c.tableSize);
            std::vector<uint16_t> in(n);
            for (auto& v : in)
                v = static_cast<uint16_t>(random());
            // Forces the highest index even in a row of one pixel: under mask 0x0FFF it is 4095,
            // which a table of 256 entries clamps to 255.
            in[0] = 0xFFFF;
            std::vector<uint8_t> out(n + 1, 0xEE);
            imgio::convertU16Row(in.data(), n, c.mask, table.data(), table.size(), out.data());
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(out[i], modelU16(in[i], c.mask, table))
                    << "mask " << c.mask << " table " << c.tableSize << " n " << n << " i " << i;
            EXPECT_EQ(out[n], 0xEE) << "written past the row";
            // The variants get no table size and cannot clamp, so the padded table has to cover
            // each masked value: 4096 entries for mask 0x0FFF.
            const imgio::PaddedMapTable padded(table.data(), table.size(), size_t{c.mask} + 1);
            for (const auto& variant : imgio::display_rows::u16Variants()) {
                std::vector<uint8_t> mine(n + 1, 0xEE);
                variant.row(in.data(), n, c.mask, padded.data(), mine.data());
                ASSERT_EQ(mine, out) << variant.name << " mask " << c.mask << " n " << n;
            }
        }
}

TEST(DisplayKernels, FloatRowsEqualTheDefinition) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> edges = {0.5f, 0.0f,  1.0f,       -0.25f, 1.5f, nan,
                                      inf,  -inf,  0.999999f,  1e-7f,  2.0f, -1.0f,
                                      3.0f, 0.25f, 1.0000001f, -nan};
    struct Range {
        double min, max;
        size_t tableSize;
    };
    // Besides the plain range: a short table, equal limits, a range around zero, and reversed
    // limits. In the reversed case a value of at least 1 is also above 0, so the model yields only
    // index 0 or 65535.
    for (const Range r : {Range{0.0, 1.0, 65536}, Range{0.0, 1.0, 300}, Range{2.0, 2.0, 65536},
                          Range{-1.0, 3.0, 4096}, Range{1.0, 0.0, 65536}})
        for (const size_t n : rowLengths()) {
            const auto table = kernelTable(r.tableSize);
            std::vector<float> in(n);
            // 7 and 16 share no factor, so 16 pixels in a row meet all 16 edge values, and n
            // shifts where they start. For n = 1 the row's only value is edges[1], 0.0.
            for (size_t i = 0; i < n; ++i)
                in[i] = edges[(i * 7 + n) % edges.size()];
            std::vector<uint8_t> out(n + 1, 0xEE);
            imgio::convertFloatRow(in.data(), n, r.min, r.max, table.data(), table.size(),
                                   out.data());
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(out[i], modelFloat(in[i], r.min, r.max, table))
                    << "min " << r.min << " max " << r.max << " n " << n << " value " << in[i];
            EXPECT_EQ(out[n], 0xEE) << "written past the row";
            const imgio::PaddedMapTable padded(table.data(), table.size(), 65536);
            for (const auto& variant : imgio::display_rows::floatVariants()) {
                std::vector<uint8_t> mine(n + 1, 0xEE);
                variant.row(in.data(), n, r.min, r.max, padded.data(), mine.data());
                ASSERT_EQ(mine, out) << variant.name << " min " << r.min << " n " << n;
            }
        }
}

TEST(DisplayKernels, UnpackedRowsEqualTheSampleTable) {
    std::mt19937 random(9);
    // Below, at and past the eight pixels of the wide loop, and its tails.
    for (uint32_t width = 1; width <= 50; ++width) {
        std::vector<uint8_t> row(imgio::packed36RowBytes(width));
        for (auto& b : row)
            b = static_cast<uint8_t>(random());
        for (const auto& variant : imgio::unpack36_rows::variants()) {
            // The filler 0xEEEE does not fit in 12 bits, so it cannot be mistaken for an unpacked
            // sample.
            std::vector<uint16_t> r(width + 1, 0xEEEE), g(width + 1, 0xEEEE), b(width + 1, 0xEEEE);
            variant.row(row.data(), width, r.data(), g.data(), b.data());
            for (uint32_t x = 0; x < width; ++x) {
                // Sample k of the pixel's group: 3 per pixel, 12 bits each,
                // most significant bit first.
                uint16_t s[3];
                for (uint32_t k = 0; k < 3; ++k) {
                    // Two pixels fill 72 bits, or 9 bytes. For x = 3 and k = 2 the offset is 72 +
                    // 5 * 12 = 132, which is byte 16, bit 4.
                    const size_t bit = size_t{x / 2} * 72 + (x % 2 * 3 + k) * 12;
                    const uint32_t two = uint32_t{row[bit / 8]} << 8 |
                                         (bit / 8 + 1 < row.size() ? row[bit / 8 + 1] : 0u);
                    // Offsets are multiples of 12, so a sample starts either on a byte, taking the
                    // upper 12 of the 16 bits, or at its middle, taking the lower 12.
                    s[k] = static_cast<uint16_t>(bit % 8 == 0 ? two >> 4 : two & 0x0FFF);
                }
                ASSERT_EQ(r[x], s[0]) << variant.name << " " << width << " " << x;
                ASSERT_EQ(g[x], s[1]) << variant.name << " " << width << " " << x;
                ASSERT_EQ(b[x], s[2]) << variant.name << " " << width << " " << x;
            }
            EXPECT_EQ(r[width], 0xEEEE) << variant.name;
            EXPECT_EQ(g[width], 0xEEEE) << variant.name;
            EXPECT_EQ(b[width], 0xEEEE) << variant.name;
        }
    }
    // The exported kernel is one of them.
    std::vector<uint8_t> row(imgio::packed36RowBytes(40), 0xA5);
    std::vector<uint16_t> r(40), g(40), b(40);
    imgio::unpack36BitRow(row.data(), 40, r.data(), g.data(), b.data());
    // With every byte 0xA5, a sample starting on a byte reads A5A and one starting mid-byte reads
    // 5A5. Blue of pixel 39 starts at bit 60 of its group, and 60 % 8 is 4, hence 0x05A5.
    EXPECT_EQ(r[0], 0x0A5A);
    EXPECT_EQ(g[39], 0x0A5A);
    EXPECT_EQ(b[39], 0x05A5);
}

} // namespace displaykernels

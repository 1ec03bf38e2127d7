// The grey row kernels of every pixel type, each instruction-set variant the
// processor runs, against the per-pixel definitions: row lengths that leave
// every tail of the wide loops, tables shorter and longer than the index
// range, the float edge values, and numpy's model of the float rule.
#include "display/grey_rows.h"
#include "display/padded_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "imagestore/images.h"
#include "pixel/pixel_types.h"
#include "testsupport/testsupport.h"

namespace grey_rows_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The float rule written out per sample: the level's exact quotient,
// computed as the product divided by the range.
std::size_t ModelFloatIndex(double v, double min, double max) {
    if (std::isnan(v) || v < min)
        return 0;
    if (v > max)
        return 65535;
    const double range = max == min ? 1.0 : max - min;
    const double t = std::trunc((v - min) * 65280.0 / range);
    // No number (an endless range): 0.
    return !(t >= 0) ? 0 : t > 65535 ? 65535 : std::size_t(t);
}

// A stored table of any length as the kernels see it: clamped to its last
// entry.
std::uint8_t Clamped(const std::vector<std::uint8_t>& table, std::size_t index) {
    return table[std::min(index, table.size() - 1)];
}

std::vector<std::uint8_t> Table(std::size_t n) {
    std::vector<std::uint8_t> t(n);
    for (std::size_t i = 0; i < n; ++i)
        t[i] = std::uint8_t(i * 31 + i / 256);
    return t;
}

// Every tail of the wide loops, and a row longer than the float kernels'
// blocks of indices.
std::vector<std::size_t> RowLengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 37; ++n)
        lengths.push_back(n);
    lengths.push_back(1100);
    return lengths;
}

TEST(GreyRows, EachPixelTypeMapsItsSamplesThroughTheClampedTable) {
    struct Case {
        int type;
        std::size_t sampleBytes;
        std::size_t range; // the padded table's entries
        std::size_t tableSize;
    } const cases[] = {
        {MM_8_BIT_BINARY, 1, 256, 256},     {MM_8_BIT_GREY, 1, 256, 256},
        {MM_8_BIT_GREY, 1, 256, 100},       {MM_12_BIT_GREY, 2, 4096, 4096},
        {MM_12_BIT_GREY, 2, 4096, 1024},    {MM_16_BIT_GREY, 2, 65536, 65536},
        {MM_16_BIT_GREY, 2, 65536, 16384},  {MM_16_BIT_GREY, 2, 65536, 1},
        {MM_32_BIT_FLOAT, 4, 65536, 65536}, {MM_32_BIT_FLOAT, 4, 65536, 300},
    };
    std::mt19937 random(3);
    for (const Case& c : cases) {
        const auto table = Table(c.tableSize);
        const display::PaddedMap padded(table.data(), table.size(), c.range);
        const display::GreyMap map{padded.data(), -2.0, 50.0};
        const display::GreyRow row = display::GreyRowFor(c.type);
        ASSERT_NE(row, nullptr) << c.type;
        for (const std::size_t n : RowLengths()) {
            std::vector<std::uint8_t> in(n * c.sampleBytes);
            std::vector<std::uint8_t> expected(n);
            for (std::size_t i = 0; i < n; ++i) {
                if (c.type == MM_32_BIT_FLOAT) {
                    const float edges[] = {-2.0f, 50.0f, -2.5f, 51.0f, float(kNaN), 3.125f};
                    const float f =
                        i < 6 ? edges[i] : std::uniform_real_distribution<float>(-5, 55)(random);
                    std::memcpy(&in[4 * i], &f, 4);
                    expected[i] = Clamped(table, ModelFloatIndex(f, -2.0, 50.0));
                } else if (c.sampleBytes == 2) {
                    const std::uint16_t v = i == 0 ? 0xFFFF : std::uint16_t(random());
                    std::memcpy(&in[2 * i], &v, 2);
                    expected[i] = Clamped(table, c.type == MM_12_BIT_GREY ? v & 0x0FFF : v);
                } else {
                    in[i] = i == 0 ? 255 : std::uint8_t(random());
                    expected[i] = Clamped(table, in[i]);
                }
            }
            std::vector<std::uint8_t> out(n + 1, 0xEE);
            row(in.data(), n, map, out.data());
            EXPECT_EQ(out[n], 0xEE) << "written past the row";
            out.pop_back();
            ASSERT_EQ(out, expected) << "type " << c.type << " table " << c.tableSize << " n " << n;
        }
    }
    const int others[] = {MM_1_BIT_BINARY,
                          MM_4_BIT_BINARY,
                          MM_32_BIT_GREY,
                          MM_64_BIT_FLOAT,
                          MM_24_BIT_COLOUR,
                          MM_64_BIT_COMPLEX,
                          -1,
                          19};
    for (const int type : others)
        EXPECT_EQ(display::GreyRowFor(type), nullptr) << type;
}

TEST(GreyRows, EveryByteAndWordVariantGivesTheSameBytes) {
    std::mt19937 random(7);
    const auto table = Table(65536);
    for (const std::size_t n : RowLengths()) {
        std::vector<std::uint8_t> in(n);
        for (auto& v : in)
            v = std::uint8_t(random());
        std::vector<std::uint8_t> expected(n + 1, 0xEE);
        for (std::size_t i = 0; i < n; ++i)
            expected[i] = table[in[i]];
        for (const auto& variant : display::ByteRowVariants()) {
            std::vector<std::uint8_t> out(n + 1, 0xEE);
            variant.kernel(in.data(), n, table.data(), out.data());
            ASSERT_EQ(out, expected)
                << instruction_set::InstructionSetName(variant.level) << " n " << n;
        }
    }
    for (const std::uint16_t mask : {std::uint16_t(0x0FFF), std::uint16_t(0xFFFF)})
        for (const std::size_t n : RowLengths()) {
            std::vector<std::uint16_t> in(n);
            for (auto& v : in)
                v = std::uint16_t(random());
            std::vector<std::uint8_t> expected(n);
            for (std::size_t i = 0; i < n; ++i)
                expected[i] = table[in[i] & mask];
            for (const auto& variant : display::WordRowVariants()) {
                std::vector<std::uint8_t> out(n);
                variant.kernel(in.data(), n, mask, table.data(), out.data());
                ASSERT_EQ(out, expected) << instruction_set::InstructionSetName(variant.level)
                                         << " mask " << mask << " n " << n;
            }
        }
}

// The first index of a map at the level, the range when none is.
std::size_t FirstAt(const std::vector<std::uint8_t>& table, std::uint8_t level) {
    return std::size_t(std::find(table.begin(), table.end(), level) - table.begin());
}

TEST(GreyRows, ShiftAndScaleMapsGiveTheLookUpsBytesByArithmetic) {
    std::mt19937 random(5);
    struct Case {
        int type;
        std::uint16_t mask;
        std::size_t range;
    } const cases[] = {{MM_12_BIT_GREY, 0x0FFF, 4096}, {MM_16_BIT_GREY, 0xFFFF, 65536}};
    // Shift maps min(255, i >> s) for every s, and the linear maps
    // i x 255 / top of default map ranges up to 12, 14 and 16 bits and of
    // uneven ones.
    struct Map {
        int shift;       // -1: a linear map to `top`
        std::size_t top; // the first index at 255
    };
    std::vector<Map> maps;
    for (int shift = 0; shift <= 16; ++shift)
        maps.push_back({shift, 0});
    for (const std::size_t top : {255, 1000, 3000, 4095, 16383, 65535})
        maps.push_back({-1, top});
    for (const Case& c : cases)
        for (const Map& m : maps) {
            if (m.top >= c.range)
                continue; // never at the top level: a look-up map
            std::vector<std::uint8_t> table(c.range);
            for (std::size_t i = 0; i < c.range; ++i)
                table[i] = std::uint8_t(
                    std::min<std::size_t>(255, m.shift >= 0 ? i >> m.shift : i * 255 / m.top));
            const display::PaddedMap padded(table.data(), table.size(), c.range);
            const std::string name = (m.shift >= 0 ? "shift " + std::to_string(m.shift)
                                                   : "top " + std::to_string(m.top)) +
                                     " mask " + std::to_string(c.mask);
            ASSERT_GE(padded.shift(), 0) << name;
            if (m.shift >= 0) {
                ASSERT_EQ(padded.scale(), 0) << name;
            }
            const display::GreyMap map{padded.data(), 0, 0, padded.shift(), padded.scale()};
            const display::GreyMap lookUp{padded.data(), 0, 0, -1, 0};
            const display::GreyRow row = display::GreyRowFor(c.type);
            // Every tail of the 16- and 32-sample loops, with 0, the type's
            // top, a word of all ones (the 12-bit mask's work) and the
            // indices about the first and the top level's steps.
            const std::size_t one = FirstAt(table, 1), full = FirstAt(table, 255);
            const std::uint16_t edges[] = {0,
                                           std::uint16_t(c.range - 1),
                                           0xFFFF,
                                           std::uint16_t(one),
                                           std::uint16_t(one - 1),
                                           std::uint16_t(full),
                                           std::uint16_t(full - 1)};
            for (std::size_t n = 0; n <= 67; ++n) {
                std::vector<std::uint16_t> in(n);
                for (std::size_t i = 0; i < n; ++i)
                    in[i] = (i + n) % 3 == 0 ? edges[(i + n) % std::size(edges)]
                                             : std::uint16_t(random());
                std::vector<std::uint8_t> expected(n + 1, 0xEE);
                row(in.data(), n, lookUp, expected.data());
                for (std::size_t i = 0; i < n; ++i)
                    ASSERT_EQ(expected[i], table[in[i] & c.mask]);
                std::vector<std::uint8_t> out(n + 1, 0xEE);
                row(in.data(), n, map, out.data());
                ASSERT_EQ(out, expected) << name << " n " << n;
                std::vector<std::vector<std::uint8_t>> variants;
                if (padded.scale() == 0) {
                    for (const auto& variant : display::ShiftedWordRowVariants()) {
                        variants.emplace_back(n + 1, 0xEE);
                        variant.kernel(in.data(), n, c.mask, padded.shift(),
                                       variants.back().data());
                    }
                } else {
                    for (const auto& variant : display::ScaledWordRowVariants()) {
                        variants.emplace_back(n + 1, 0xEE);
                        variant.kernel(in.data(), n, c.mask, padded.scale(), padded.shift(),
                                       variants.back().data());
                    }
                }
                for (std::size_t v = 0; v < variants.size(); ++v)
                    ASSERT_EQ(variants[v], expected) << name << " variant " << v << " n " << n;
            }
        }
}

TEST(GreyRows, EveryFloatVariantFollowsTheRuleAtItsEdges) {
    // Identity-like table: the output byte tells the index's high byte, and
    // entry 2040 is unlike 2039 so that one index low shows.
    std::vector<std::uint8_t> table(65536);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = std::uint8_t(i >> 8 ^ i);
    struct Case {
        double v, min, max;
        std::size_t index;
    } const cases[] = {
        {0.0, 0.0, 100.0, 0},
        {100.0, 0.0, 100.0, 65280},
        {3.125, 0.0, 100.0, 2040}, // an exact level: not 2039
        {50.0, 0.0, 100.0, 32640},
        {-0.001, 0.0, 100.0, 0},
        {100.001, 0.0, 100.0, 65535},
        {kNaN, 0.0, 100.0, 0},
        {kInf, 0.0, 100.0, 65535},
        {-kInf, 0.0, 100.0, 0},
        {7.0, 7.0, 7.0, 0},       // min = max: range 1
        {7.5, 7.0, 7.0, 65535},   // above the maximum
        {1.0, 0.0, 3.0, 21760},   // 65280 / 3, exact
        {1.0, -kInf, 100.0, 0},   // an endless range: the quotient is no number
        {5.0, 10.0, 0.0, 0},      // max below min: below min
        {20.0, 10.0, 0.0, 65535}, // max below min: above max
        {0.5, 0.0, 1.0, 32640},
        {100.0, 0.0, 100.5, 64955},             // 100 x 65280 / 100.5 = 64955.2
        {0.10000000149011612, 0.0, 0.1, 65535}, // the float nearest a maximum no float holds
        {0.09999999403953552, 0.0, 0.1, 65279}, // the float below it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixel::FloatMapIndex(c.v, c.min, c.max), c.index)
            << c.v << " in " << c.min << ".." << c.max;
        EXPECT_EQ(ModelFloatIndex(float(c.v), c.min, c.max), c.index) << c.v;
        // The value at every position of a row of 40, so that each lane of
        // the wide loops and the tail sees it.
        for (const auto& variant : display::FloatRowVariants()) {
            const std::vector<float> in(40, float(c.v));
            std::vector<std::uint8_t> out(40);
            variant.kernel(in.data(), in.size(), c.min, c.max, table.data(), out.data());
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], table[c.index])
                    << instruction_set::InstructionSetName(variant.level) << " " << c.v << " in "
                    << c.min << ".." << c.max << " at " << i;
        }
        // Through a shift map (i >> 8) and a scale map (i x 255 / 65535):
        // the byte of the index the rule gives.
        struct Arithmetic {
            int shift;
            std::uint16_t scale;
            std::uint8_t level;
        } const maps[] = {{8, 0, std::uint8_t(c.index >> 8)},
                          {8, 65281, std::uint8_t(c.index * 255 / 65535)}};
        for (const Arithmetic& m : maps)
            for (const auto& variant : display::ArithmeticFloatRowVariants()) {
                // 100 values: the 64-sample blocks and a tail of the wide
                // kernels.
                const std::vector<float> in(100, float(c.v));
                std::vector<std::uint8_t> out(101, 0xEE);
                variant.kernel(in.data(), in.size(), c.min, c.max, m.shift, m.scale, out.data());
                EXPECT_EQ(out[100], 0xEE);
                for (std::size_t i = 0; i < in.size(); ++i)
                    ASSERT_EQ(out[i], m.level)
                        << instruction_set::InstructionSetName(variant.level) << " scale "
                        << m.scale << " " << c.v << " in " << c.min << ".." << c.max << " at " << i;
            }
    }
}

TEST(GreyRows, EveryFloatVariantGivesTheRulesIndexNextToItsSteps) {
    // The floats just below, at and just above where the rule's index steps
    // up, on ranges near zero and far from it, narrow and wide. Rows of
    // eight, so that no row has met so many values on a step that it gives
    // up working out its indices a faster way.
    std::vector<std::uint8_t> table(65536);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = std::uint8_t(i * 7 + (i >> 8));
    const std::pair<double, double> ranges[] = {
        {0, 100},         {-10, 110},    {0.1, 0.7},
        {-3e5, 2e5},      {-1e-3, 2e-3}, {0x1p24, 0x1p24 + 1024}, // floats 2 apart: steps of 127.5
        {1e9, 1e9 + 128},                                         // far from zero for its width
    };
    constexpr float kUp = std::numeric_limits<float>::infinity();
    for (const auto& [min, max] : ranges) {
        std::vector<float> in;
        for (std::uint32_t level = 1; level <= 65280; level += 97) {
            float v = float(min + (max - min) * level / 65280.0);
            while (pixel::FloatMapIndex(v, min, max) >= level)
                v = std::nextafter(v, -kUp);
            while (pixel::FloatMapIndex(v, min, max) < level)
                v = std::nextafter(v, kUp);
            in.insert(in.end(), {std::nextafter(v, -kUp), v, std::nextafter(v, kUp)});
        }
        in.resize((in.size() + 7) / 8 * 8, float(min));
        for (const auto& variant : display::FloatRowVariants()) {
            std::vector<std::uint8_t> out(in.size());
            for (std::size_t at = 0; at < in.size(); at += 8)
                variant.kernel(in.data() + at, 8, min, max, table.data(), out.data() + at);
            for (std::size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ(out[i], table[pixel::FloatMapIndex(in[i], min, max)])
                    << instruction_set::InstructionSetName(variant.level) << " " << double(in[i])
                    << " in " << min << ".." << max;
        }
    }
}

TEST(GreyRows, FloatRowsAgreeWithNumpysModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // Integral values on ranges of whole numbers land on exact levels, where
    // a rule that multiplies by 65280 / range instead would fall one short.
    std::mt19937 random(11);
    const std::pair<double, double> ranges[] = {{0, 100},   {-10, 110}, {0, 4095},
                                                {0.1, 0.7}, {3, 3},     {0, 1}};
    std::vector<float> in;
    std::vector<double> lows, highs;
    for (const auto& [low, high] : ranges) {
        std::uniform_real_distribution<float> d(float(low - 1), float(high + 1));
        for (int i = 0; i < 4000; ++i) {
            in.push_back(i % 4 == 0   ? std::round(d(random))
                         : i % 4 == 1 ? float(low + (high - low) * (i % 64) / 64.0)
                                      : d(random));
            lows.push_back(low);
            highs.push_back(high);
        }
    }
    in[1] = float(kNaN);
    std::vector<std::uint8_t> table(65536);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = std::uint8_t(i * 7 + (i >> 8));
    std::string ours;
    for (const auto& variant : display::FloatRowVariants()) {
        std::vector<std::uint8_t> out(in.size());
        for (std::size_t r = 0; r < std::size(ranges); ++r)
            variant.kernel(in.data() + r * 4000, 4000, ranges[r].first, ranges[r].second,
                           table.data(), out.data() + r * 4000);
        if (ours.empty())
            ours.assign(out.begin(), out.end());
        ASSERT_EQ(std::string(out.begin(), out.end()), ours)
            << instruction_set::InstructionSetName(variant.level);
    }
    // The same values through a shift map and a scale map by arithmetic:
    // the bytes of the look-up in those maps.
    const std::pair<int, std::uint16_t> arithmetic[] = {{8, 0}, {3, 0}, {8, 65281}, {4, 65296}};
    for (const auto& [shift, scale] : arithmetic) {
        std::vector<std::uint8_t> map(65536);
        for (std::size_t i = 0; i < map.size(); ++i)
            map[i] = std::uint8_t(
                std::min<std::size_t>(255, scale ? (i * scale) >> (16 + shift) : i >> shift));
        for (const auto& variant : display::ArithmeticFloatRowVariants())
            for (std::size_t r = 0; r < std::size(ranges); ++r) {
                const float* from = in.data() + r * 4000;
                std::vector<std::uint8_t> looked(4000), worked(4000);
                display::MapFloatRow(from, 4000, ranges[r].first, ranges[r].second, map.data(),
                                     looked.data());
                variant.kernel(from, 4000, ranges[r].first, ranges[r].second, shift, scale,
                               worked.data());
                ASSERT_EQ(worked, looked)
                    << instruction_set::InstructionSetName(variant.level) << " shift " << shift
                    << " scale " << scale << " range " << r;
            }
    }
    const testsupport::TempDir dir;
    const auto raw = [](const auto& v) {
        return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
    };
    testsupport::writeFile(dir / "v", raw(in));
    testsupport::writeFile(dir / "lo", raw(lows));
    testsupport::writeFile(dir / "hi", raw(highs));
    testsupport::writeFile(dir / "table", raw(table));
    const auto result = testsupport::runPython(R"PY(
import sys, numpy as np
d = sys.argv[1]
v = np.fromfile(d + "/v", np.float32).astype(np.float64)
lo = np.fromfile(d + "/lo", np.float64)
hi = np.fromfile(d + "/hi", np.float64)
table = np.fromfile(d + "/table", np.uint8)
span = np.where(hi == lo, 1.0, hi - lo)
with np.errstate(invalid="ignore"):
    k = np.clip(np.trunc((v - lo) * 65280.0 / span), 0, 65535)
    k = np.where(v > hi, 65535, k)
    k = np.where(v >= lo, k, 0)
table[k.astype(np.int64)].tofile(d + "/expected")
)PY",
                                               {dir.path().string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ours, testsupport::readFile(dir / "expected"));
}

} // namespace grey_rows_test

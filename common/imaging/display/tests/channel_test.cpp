// The channel as the display shows it: the three float rules against the
// arithmetic each display path has always done, the level of a sample by
// pixel type (padding, masks, saturation), rows and gathered rows against
// single samples, colour parts and the composite of shown channels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "display/channel.h"
#include "pixel/pixel_types.h"

namespace channel_test {

using display::Bgr;
using display::Channel;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The rules as their first users wrote them, kept here as the reference.
std::uint32_t TopLevelReference(double v, double min, double max) {
    if (!(v >= min))
        return 0;
    if (v > max)
        return 65535;
    const double t = (v - min) * 65280.0 / (max == min ? 1.0 : max - min);
    if (!(t > 0.0))
        return 0;
    return t >= 65535.0 ? 65535u : std::uint32_t(t);
}
std::uint32_t SpanReference(double v, double min, double max) {
    const double span = max - min;
    const double scale = span > 0.00001 ? 65535.0 / span : 1.0;
    const double t = (v - min) * scale;
    return t > 0.0 ? std::uint32_t(std::min(t, 65535.0)) : 0;
}
std::uint32_t RangeReference(double v, double min, double max) {
    const double scale = 65535.0 / (max > min ? max - min : 1.0);
    if (!(v > min))
        return 0;
    if (v >= max)
        return 65535;
    // The first users' conversion was undefined for NaN and past 2^32 (a
    // NaN maximum, infinite ends): the rule gives NaN index 0 and cuts the
    // rest at the top.
    const double t = (v - min) * scale;
    if (std::isnan(t))
        return 0;
    return t < 65535.0 ? std::uint32_t(t) : 65535u;
}

std::uint32_t DividedRangeReference(double v, double min, double max) {
    const double range = max - min > 0.0 ? max - min : 1.0;
    if (!(v > min))
        return 0;
    if (v >= max)
        return 65535;
    const double t = (v - min) / range * 65535.0;
    if (std::isnan(t))
        return 0;
    return t < 65535.0 ? std::uint32_t(t) : 65535u;
}

TEST(FloatRules, EachRuleGivesTheIndicesOfItsReference) {
    struct Rule {
        const char* name;
        pixel::FloatRule rule;
        std::uint32_t (*reference)(double, double, double);
    };
    const Rule rules[] = {{"top level", pixel::kTopLevelFloatRule, TopLevelReference},
                          {"span", pixel::kSpanFloatRule, SpanReference},
                          {"range", pixel::kRangeFloatRule, RangeReference},
                          {"divided range", pixel::kDividedRangeFloatRule, DividedRangeReference}};
    // Map ranges: ordinary, reversed, empty, narrower than the span guard,
    // huge, with infinite or NaN ends.
    const double ranges[][2] = {{0, 1},      {10, 20},  {-1000, 1000}, {5, 5},    {4, 2},
                                {0, 0.5e-5}, {0, 2e-5}, {-1e30, 1e30}, {0, kInf}, {-kInf, kInf},
                                {kNan, 1},   {0, kNan}, {3, 3.0000001}};
    const double values[] = {0,    1,     0.5,        -0.001, 1.001,  5,      6,    10,
                             15,   20,    20.5,       -3.5,   1e-6,   2e-5,   1e30, kNan,
                             kInf, -kInf, 3.00000005, 999.9,  1000.0, -1000.0};
    for (const Rule& r : rules)
        for (const auto& range : ranges)
            for (double v : values)
                EXPECT_EQ(pixel::FloatIndex(r.rule, v, range[0], range[1]),
                          r.reference(v, range[0], range[1]))
                    << r.name << ": " << v << " in " << range[0] << ".." << range[1];
    // Many values of float planes over one range.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-2.0f, 12.0f);
    for (int i = 0; i < 20000; ++i) {
        const double v = value(random);
        for (const Rule& r : rules)
            ASSERT_EQ(pixel::FloatIndex(r.rule, v, -1.0, 10.0), r.reference(v, -1.0, 10.0))
                << r.name << ": " << v;
    }
    // The rules differ where their users' views differ: the top of the map.
    EXPECT_EQ(pixel::FloatIndex(pixel::kTopLevelFloatRule, 20, 10, 20), 65280u);
    EXPECT_EQ(pixel::FloatIndex(pixel::kSpanFloatRule, 20, 10, 20), 65535u);
    EXPECT_EQ(pixel::FloatIndex(pixel::kSpanFloatRule, 7, 5, 5), 2u); // unscaled
    EXPECT_EQ(pixel::FloatIndex(pixel::kRangeFloatRule, 7, 5, 5), 65535u);
    // Where a value sits on an index boundary, the quotient taken first
    // rounds below the factor found once.
    EXPECT_EQ(pixel::FloatIndex(pixel::kDividedRangeFloatRule, 581.6057373922331, 0, 4459), 8547u);
    EXPECT_EQ(pixel::FloatIndex(pixel::kRangeFloatRule, 581.6057373922331, 0, 4459), 8548u);
    EXPECT_EQ(pixel::FloatMapIndex(15, 10, 20),
              pixel::FloatIndex(pixel::kTopLevelFloatRule, 15, 10, 20));
}

// A map whose entry i is i / 4 + 1 (cut at 255), so that index and level
// are told apart, of `entries` entries.
std::vector<std::uint8_t> RampMap(std::size_t entries) {
    std::vector<std::uint8_t> map(entries);
    for (std::size_t i = 0; i < entries; ++i)
        map[i] = std::uint8_t(std::min<std::size_t>(i / 4 + 1, 255));
    return map;
}

TEST(Channel, LevelOfASampleByPixelType) {
    struct Case {
        int type;
        std::size_t entries; // of the stored table
        double sample;
        int level;
    };
    const Case cases[] = {
        {MM_8_BIT_GREY, 256, 17, 5},
        {MM_8_BIT_GREY, 256, 300, 64}, // saturated into the type
        {MM_8_BIT_GREY, 256, -4, 1},   // 0
        {MM_8_BIT_BINARY, 256, 255, 64},
        {MM_8_BIT_GREY, 100, 200, 25}, // padded with the last entry
        {MM_12_BIT_GREY, 4096, 4095, 255},
        {MM_12_BIT_GREY, 1024, 2000, 255}, // a 10-bit map padded
        {MM_12_BIT_GREY, 1024, 1023, 255},
        {MM_12_BIT_GREY, 1024, 400, 101},
        {MM_12_BIT_GREY, 4096, 70000, 255}, // held at the type's top, 4095
        {MM_16_BIT_GREY, 65536, 40000.9, 255},
        {MM_16_BIT_GREY, 65536, 400.9, 101}, // truncated
        {MM_16_BIT_GREY, 16384, 60000, 255},
        {MM_32_BIT_GREY, 65536, 1e9, 255}, // at most 65535
        {MM_32_BIT_GREY, 65536, 8, 3},
        {MM_1_BIT_BINARY, 256, 1, 0}, // no level
        {MM_64_BIT_GREY, 256, 100, 0},
        {MM_64_BIT_FLOAT, 256, 100, 0},
        {MM_24_BIT_COLOUR, 768, 100, 0},
        {MM_36_BIT_COLOUR, 768, 9, 3}, // one byte a pixel
    };
    for (const Case& c : cases) {
        const auto table = RampMap(c.entries);
        const Channel channel(c.type, table.data(), table.size(), nullptr, true);
        EXPECT_EQ(int(channel.Level(c.sample)), c.level) << "type " << c.type << " " << c.sample;
        EXPECT_EQ(channel.map().size(), pixel::MapIndexRange(c.type));
        // The same sample in a strided row of numbers.
        const double numbers[4] = {-1, c.sample, -1, c.sample};
        std::uint8_t levels[2] = {};
        channel.LevelsOfNumbers(numbers + 1, 2, 2, levels);
        EXPECT_EQ(int(levels[0]), c.level);
        EXPECT_EQ(int(levels[1]), c.level);
    }
}

TEST(Channel, FloatLevelsFollowTheChannelsRule) {
    std::vector<std::uint8_t> table(65536, 99);
    table[0] = 1;
    table[32640] = 2;
    table[65280] = 3;
    table[65535] = 4;
    table[32767] = 5;
    table[50] = 6;
    struct Case {
        const pixel::FloatRule* rule;
        double min, max, sample;
        int level;
    };
    const Case cases[] = {
        {&pixel::kTopLevelFloatRule, 10, 20, 15, 2},
        {&pixel::kTopLevelFloatRule, 10, 20, 20, 3},
        {&pixel::kTopLevelFloatRule, 10, 20, 20.5, 4},
        {&pixel::kTopLevelFloatRule, 10, 20, 9, 1},
        {&pixel::kTopLevelFloatRule, 10, 20, kNan, 1},
        {&pixel::kTopLevelFloatRule, 10, 20, kInf, 4},
        {&pixel::kTopLevelFloatRule, 10, 20, -kInf, 1},
        {&pixel::kTopLevelFloatRule, 5, 5, 5, 1},
        {&pixel::kSpanFloatRule, 10, 20, 20, 4},
        {&pixel::kSpanFloatRule, 10, 20, 15, 5},
        {&pixel::kSpanFloatRule, 10, 20, kNan, 1},
        {&pixel::kSpanFloatRule, 10, 20, kInf, 4},
        {&pixel::kSpanFloatRule, 10, 20, -kInf, 1},
        {&pixel::kSpanFloatRule, 5, 5, 55.5, 6},
        {&pixel::kRangeFloatRule, 10, 20, 20, 4},
        {&pixel::kRangeFloatRule, 10, 20, 10, 1},
        {&pixel::kRangeFloatRule, 10, 20, kNan, 1},
        {&pixel::kRangeFloatRule, 5, 5, 5.5, 4},
    };
    for (const Case& c : cases) {
        const Channel channel(MM_32_BIT_FLOAT, table.data(), table.size(), nullptr, true, *c.rule,
                              c.min, c.max);
        EXPECT_EQ(int(channel.Level(c.sample)), c.level)
            << c.sample << " in " << c.min << ".." << c.max << " span " << c.rule->span;
        const float f = float(c.sample);
        std::uint8_t level = 0;
        channel.Levels(&f, 1, &level);
        EXPECT_EQ(int(level), c.level) << "as a float row, " << c.sample;
    }
}

// Rows and gathered rows give the levels of their samples one by one, for
// every type with a level, a plane that is not aligned for its type, and
// columns outside.
TEST(Channel, RowsAndGatheredRowsGiveEachSamplesLevel) {
    std::mt19937 random(3);
    const int types[] = {MM_8_BIT_BINARY, MM_8_BIT_GREY,  MM_12_BIT_GREY,
                         MM_16_BIT_GREY,  MM_32_BIT_GREY, MM_32_BIT_FLOAT};
    for (int type : types) {
        SCOPED_TRACE(type);
        const std::size_t bytes = pixel::PixelBytes(type);
        const std::size_t n = 64;
        std::vector<std::uint8_t> raw(n * bytes + 1);
        for (auto& b : raw)
            b = std::uint8_t(random());
        if (type == MM_32_BIT_FLOAT)
            for (std::size_t i = 0; i < n; ++i) {
                const float f = float(i) * 0.37f - 3.0f;
                std::memcpy(raw.data() + 1 + i * bytes, &f, 4);
            }
        std::vector<std::uint8_t> table(pixel::MapIndexRange(type));
        for (auto& e : table)
            e = std::uint8_t(random());
        const Channel channel(type, table.data(), table.size(), nullptr, true,
                              pixel::kSpanFloatRule, -1.0, 20.0);
        // The samples' own levels, read one at a time.
        std::vector<std::uint8_t> expected(n);
        std::vector<std::uint8_t> aligned(n * bytes);
        std::memcpy(aligned.data(), raw.data() + 1, n * bytes);
        for (std::size_t i = 0; i < n; ++i) {
            double v = 0;
            pixel::VisitPixelType(type, [&](auto tag) {
                using P = typename decltype(tag)::Pixel;
                if constexpr (pixel::kIsGrey<P>) {
                    P p;
                    std::memcpy(&p, aligned.data() + i * bytes, bytes);
                    v = double(p);
                }
            });
            const std::uint32_t index =
                type == MM_12_BIT_GREY    ? std::uint32_t(v) & 0xFFF
                : type == MM_32_BIT_GREY  ? std::min<std::uint32_t>(std::uint32_t(v), 65535)
                : type == MM_32_BIT_FLOAT ? pixel::FloatIndex(pixel::kSpanFloatRule, v, -1, 20)
                                          : std::uint32_t(v);
            expected[i] = table[index];
        }
        std::vector<std::uint8_t> row(n);
        channel.Levels(aligned.data(), n, row.data());
        EXPECT_EQ(row, expected);
        // Columns in reverse, every third one outside.
        std::vector<std::int64_t> xs(n);
        std::vector<std::uint8_t> inside(n);
        for (std::size_t j = 0; j < n; ++j) {
            xs[j] = std::int64_t(n - 1 - j);
            inside[j] = j % 3 != 0;
        }
        std::vector<std::uint8_t> gathered(n, 77);
        channel.LevelsAt(raw.data() + 1, 0, xs.data(), inside.data(), std::uint32_t(n),
                         gathered.data());
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_EQ(gathered[j], inside[j] ? expected[n - 1 - j] : 0) << j;
    }
    // Types without a level give 0 in rows too.
    const std::vector<std::uint8_t> table(256, 9);
    const Channel narrow(MM_4_BIT_BINARY, table.data(), table.size(), nullptr, true);
    const std::uint8_t samples[3] = {1, 2, 3};
    std::uint8_t levels[3] = {5, 5, 5};
    narrow.Levels(samples, 3, levels);
    EXPECT_EQ(levels[0] + levels[1] + levels[2], 0);
}

TEST(Channel, ColourPartsGoThroughTheirThirdOfTheMap) {
    std::vector<std::uint8_t> table(768);
    table[9] = 90;       // red
    table[256 + 8] = 80; // green
    table[512 + 7] = 70; // blue
    const std::uint8_t rgb[3] = {9, 8, 7};
    const std::uint8_t bgra[4] = {7, 8, 9, 200};
    const struct {
        int type;
        const std::uint8_t* pixel;
    } cases[] = {{MM_24_BIT_REVCOLOUR, rgb}, {MM_32_BIT_COLOUR, bgra}};
    for (const auto& c : cases) {
        const Channel channel(c.type, table.data(), table.size(), nullptr, true);
        EXPECT_EQ(channel.ColourLevelsAt(c.pixel, 0), (Bgr{70, 80, 90})) << c.type;
    }
    // The parts as numbers, for callers that hold them apart.
    const Channel grey(MM_24_BIT_COLOUR, table.data(), table.size(), nullptr, true);
    EXPECT_EQ(grey.ColourLevels(9, 8, 7), (Bgr{70, 80, 90}));
}

TEST(Channel, CompositeAddsTheShownChannelsAndCutsAt255) {
    const std::vector<std::uint8_t> table(256, 0);
    RGBQUAD luts[3][256] = {};
    luts[0][10] = RGBQUAD{200, 1, 2, 0};
    luts[1][20] = RGBQUAD{100, 3, 4, 0};
    luts[2][30] = RGBQUAD{50, 50, 50, 0};
    const Channel channels[4] = {
        Channel(MM_8_BIT_GREY, table.data(), table.size(), luts[0], true),
        Channel(MM_8_BIT_GREY, table.data(), table.size(), luts[1], true),
        Channel(MM_8_BIT_GREY, table.data(), table.size(), luts[2], false), // hidden
        Channel(),                                                          // no map
    };
    const std::uint8_t levels[4] = {10, 20, 30, 30};
    EXPECT_EQ(display::CompositeColour(channels, levels), (Bgr{255, 4, 6}));
    EXPECT_EQ(display::CompositeColour(std::span(channels + 2, 2), levels + 2), Bgr{});
    EXPECT_EQ(channels[1].Colour(20), (Bgr{100, 3, 4}));
    // A channel without a map has level 0 everywhere.
    EXPECT_EQ(channels[3].Level(100), 0);
    EXPECT_FALSE(channels[3].hasMap());
}

} // namespace channel_test

// The padded map: a table shorter than the index range repeats its last
// entry, a longer one is cut at the range, one that covers it is used as it
// is, and an empty one gives no data; shift maps are told from the maps
// one entry away from them.
#include "display/padded_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace padded_map_test {

TEST(PaddedMap, CoversTheRangeWithTheTablesLastEntry) {
    const std::vector<std::uint8_t> table{10, 20, 30, 40};
    struct Case {
        std::size_t size, range;
        std::vector<std::uint8_t> expected;
    } const cases[] = {
        {4, 6, {10, 20, 30, 40, 40, 40}},
        {4, 4, {10, 20, 30, 40}},
        {4, 2, {10, 20}},
        {1, 3, {10, 10, 10}},
        {0, 3, {}},
        {4, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display::PaddedCopy(table.data(), c.size, c.range), c.expected)
            << c.size << " to " << c.range;
        const display::PaddedMap padded(table.data(), c.size, c.range);
        if (c.size == 0) {
            EXPECT_EQ(padded.data(), nullptr);
            continue;
        }
        if (c.size >= c.range) {
            EXPECT_EQ(padded.data(), table.data()) << "a table that covers the range is not copied";
        }
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(padded.data()[i], c.expected[i]) << i;
    }
    EXPECT_TRUE(display::PaddedCopy(nullptr, 4, 4).empty());
    EXPECT_EQ(display::PaddedMap(nullptr, 4, 4).data(), nullptr);
}

// min(255, i >> shift) for every index of the range.
std::vector<std::uint8_t> ShiftMap(int shift, std::size_t range) {
    std::vector<std::uint8_t> map(range);
    for (std::size_t i = 0; i < range; ++i)
        map[i] = std::uint8_t(std::min<std::size_t>(255, i >> shift));
    return map;
}

TEST(PaddedMap, FindsTheShiftOfAShiftMapAndOfNoOtherMap) {
    for (const std::size_t range : {std::size_t{4096}, std::size_t{65536}})
        for (int shift = 0; shift <= 16; ++shift) {
            const auto map = ShiftMap(shift, range);
            // Any shift that leaves every index of the range at 0 is the
            // same map as the shift by 16.
            const int expected = (range - 1) >> shift == 0 ? 16 : shift;
            EXPECT_EQ(display::ShiftMapOf(map.data(), range), expected) << shift << " " << range;
            EXPECT_EQ(display::PaddedMap(map.data(), range, range).shift(), expected);
            // One entry away, where the map starts to rise, saturates, at
            // either end and in the middle: a look-up map.
            const std::size_t rise = std::min(range - 1, std::size_t{1} << shift);
            const std::size_t full = std::min(range - 1, std::size_t{255} << shift);
            for (const std::size_t at :
                 {std::size_t{0}, rise - 1, rise, full - 1, full, range / 2 + 1, range - 1}) {
                for (const int step : {1, -1}) {
                    auto away = map;
                    away[at] = std::uint8_t(away[at] + step);
                    EXPECT_EQ(display::ShiftMapOf(away.data(), range), -1)
                        << "shift " << shift << " range " << range << " entry " << at << " by "
                        << step;
                }
            }
        }
    // A short table of the 14-bit shift map, padded with its last entry,
    // stays that map; cut one entry short of the top level, it does not.
    const auto fourteen = ShiftMap(6, 16384);
    EXPECT_EQ(display::PaddedMap(fourteen.data(), fourteen.size(), 65536).shift(), 6);
    EXPECT_EQ(display::PaddedMap(fourteen.data(), 16320, 65536).shift(), -1);
    const std::vector<std::uint8_t> rising{0, 1, 2, 3};
    EXPECT_EQ(display::ShiftMapOf(rising.data(), 0), -1);
    EXPECT_EQ(display::ShiftMapOf(nullptr, 4), -1);
    EXPECT_EQ(display::PaddedMap(nullptr, 4, 4).shift(), -1);
}

TEST(PaddedMap, FindsTheScaleOfALinearMapAndOfNoMapOneEntryAway) {
    // Level i x 255 / top: the default maps of map ranges from 0 to the top
    // of 12, 14 and 16 bits, and uneven tops (the top 255 is the shift map
    // by 0).
    for (const std::size_t range : {std::size_t{4096}, std::size_t{65536}})
        for (const std::size_t top : {1000, 3000, 4095, 16383, 65535}) {
            if (top >= range)
                continue;
            std::vector<std::uint8_t> map(range);
            for (std::size_t i = 0; i < range; ++i)
                map[i] = std::uint8_t(std::min<std::size_t>(255, i * 255 / top));
            const auto scaled = display::ScaleMapOf(map.data(), range);
            ASSERT_TRUE(scaled) << top << " " << range;
            for (std::size_t i = 0; i < range; ++i)
                ASSERT_EQ(std::min<std::uint64_t>(255, (i * std::uint64_t{scaled->scale}) >>
                                                           (16 + scaled->shift)),
                          map[i])
                    << top << " at " << i;
            const display::PaddedMap padded(map.data(), range, range);
            EXPECT_EQ(padded.scale(), scaled->scale);
            EXPECT_EQ(padded.shift(), scaled->shift);
            for (const std::size_t at :
                 {std::size_t{0}, top / 255, top / 2, top - 1, top, range - 1}) {
                for (const int step : {1, -1}) {
                    auto away = map;
                    away[at] = std::uint8_t(away[at] + step);
                    EXPECT_FALSE(display::ScaleMapOf(away.data(), range))
                        << top << " entry " << at << " by " << step;
                    EXPECT_EQ(display::PaddedMap(away.data(), range, range).shift(), -1)
                        << top << " entry " << at << " by " << step;
                }
            }
        }
    // A map that never reaches the top level, one that starts above 0, and
    // a curve.
    std::vector<std::uint8_t> low(4096), raised(4096), curve(4096);
    for (std::size_t i = 0; i < 4096; ++i) {
        low[i] = std::uint8_t(i / 17);
        raised[i] = std::uint8_t(std::min<std::size_t>(255, 1 + i / 16));
        curve[i] = std::uint8_t(std::min<std::size_t>(255, i * i / 40000));
    }
    for (const auto* map : {&low, &raised, &curve}) {
        EXPECT_FALSE(display::ScaleMapOf(map->data(), map->size()));
        EXPECT_EQ(display::PaddedMap(map->data(), map->size(), map->size()).shift(), -1);
    }
    EXPECT_FALSE(display::ScaleMapOf(nullptr, 4));
}

} // namespace padded_map_test

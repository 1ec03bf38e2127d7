// The padded map: a table shorter than the index range repeats its last
// entry, a longer one is cut at the range, one that covers it is used as it
// is, and an empty one gives no data.
#include "display/padded_map.h"

#include <gtest/gtest.h>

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

} // namespace padded_map_test

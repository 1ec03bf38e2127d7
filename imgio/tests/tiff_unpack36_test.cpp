// The 36-bit unpacking against its sample table, over row widths that leave
// every tail of the wide loop; every instruction-set variant the processor
// runs.
#include "tiff_unpack36.h"
#include "tiff_unpack36_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace unpack36rows {

TEST(Unpack36Rows, UnpackedRowsEqualTheSampleTable) {
    std::mt19937 random(9);
    // Below, at and past the eight pixels of the wide loop, and its tails.
    for (uint32_t width = 1; width <= 50; ++width) {
        std::vector<uint8_t> row(imgio::packed36RowBytes(width));
        for (auto& b : row)
            b = static_cast<uint8_t>(random());
        for (const auto& variant : imgio::unpack36_rows::variants()) {
            const char* name = instruction_set::InstructionSetName(variant.level);
            std::vector<uint16_t> r(width + 1, 0xEEEE), g(width + 1, 0xEEEE), b(width + 1, 0xEEEE);
            variant.kernel(row.data(), width, r.data(), g.data(), b.data());
            for (uint32_t x = 0; x < width; ++x) {
                // Sample k of the pixel's group: 3 per pixel, 12 bits each,
                // most significant bit first.
                uint16_t s[3];
                for (uint32_t k = 0; k < 3; ++k) {
                    const size_t bit = size_t{x / 2} * 72 + (x % 2 * 3 + k) * 12;
                    const uint32_t two = uint32_t{row[bit / 8]} << 8 |
                                         (bit / 8 + 1 < row.size() ? row[bit / 8 + 1] : 0u);
                    s[k] = static_cast<uint16_t>(bit % 8 == 0 ? two >> 4 : two & 0x0FFF);
                }
                ASSERT_EQ(r[x], s[0]) << name << " " << width << " " << x;
                ASSERT_EQ(g[x], s[1]) << name << " " << width << " " << x;
                ASSERT_EQ(b[x], s[2]) << name << " " << width << " " << x;
            }
            EXPECT_EQ(r[width], 0xEEEE) << name;
            EXPECT_EQ(g[width], 0xEEEE) << name;
            EXPECT_EQ(b[width], 0xEEEE) << name;
        }
    }
    // The exported kernel is one of them.
    std::vector<uint8_t> row(imgio::packed36RowBytes(40), 0xA5);
    std::vector<uint16_t> r(40), g(40), b(40);
    imgio::unpack36BitRow(row.data(), 40, r.data(), g.data(), b.data());
    EXPECT_EQ(r[0], 0x0A5A);
    EXPECT_EQ(g[39], 0x0A5A);
    EXPECT_EQ(b[39], 0x05A5);
}

} // namespace unpack36rows

/*
 * Checks ReadDibLayout and DibColourCount on headers built in memory. Dib makes a block from
 * header fields plus a number of spare bytes, and two tables of cases run through it, one of
 * blocks that must be read and one of blocks that must be refused. The struct offsets are checked
 * as well, because the reader copies raw bytes straight into those structs.
 */
#include "platform/dib.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace dib_layout_test {

// bfSize at byte 2 shows that the file header is packed: natural alignment would move it to 4 and
// shift every later field.
TEST(DibStructs, FieldsSitWhereTheFileFormatPutsThem) {
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfSize), 2u);
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biBitCount), 14u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biSizeImage), 20u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrImportant), 36u);
    EXPECT_EQ(offsetof(BITMAPCOREHEADER, bcBitCount), 10u);
    EXPECT_EQ(offsetof(LOGPALETTE, palPalEntry), 4u);
    EXPECT_EQ(offsetof(RGBQUAD, rgbRed), 2u);
}

// The block holds at least the 40 bytes copied into it, even when `size` claims less. Header bytes
// past 40, as in the 124-byte case, stay zero, and `extra` must cover masks, table and rows.
std::vector<std::byte> Dib(DWORD size, LONG width, LONG height, WORD bits, DWORD compression,
                           DWORD used, std::size_t extra) {
    BITMAPINFOHEADER h{};
    h.biSize = size;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
    h.biClrUsed = used;
    std::vector<std::byte> block(std::max<std::size_t>(size, sizeof h) + extra);
    std::memcpy(block.data(), &h, sizeof h);
    return block;
}

TEST(DibLayout, PartsOfWellFormedBlocks) {
    struct Case {
        const char* what;
        DWORD size;
        LONG width, height;
        WORD bits;
        DWORD compression, used;
        std::size_t extra;
        std::uint64_t bitsOffset, stride;
        std::uint32_t colours;
    };
    // Strides round up to 4 bytes: 5 pixels of 8 bits are 40 bits, so 8 bytes; 33 pixels of 1 bit
    // need a second 32-bit unit, so 8 bytes too. Each `extra` is exact, which the one-byte-short
    // check below relies on.
    const Case cases[] = {
        {"8-bit width 5", 40, 5, 3, 8, BI_RGB, 0, 1024 + 24, 40 + 1024, 8, 256},
        {"4-bit, 16 colours by default", 40, 3, 1, 4, BI_RGB, 0, 64 + 4, 104, 4, 16},
        {"1-bit, two colours used", 40, 33, 2, 1, BI_RGB, 2, 8 + 16, 48, 8, 2},
        {"24-bit, no table", 40, 3, 2, 24, BI_RGB, 0, 24, 40, 12, 0},
        {"32-bit bit fields after a 40-byte header", 40, 2, 2, 32, BI_BITFIELDS, 0, 12 + 16, 52, 8,
         0},
        {"bit fields inside a v5 header", 124, 2, 2, 32, BI_BITFIELDS, 0, 16, 124, 8, 0},
        {"top-down rows", 40, 4, -2, 24, BI_RGB, 0, 24, 40, 12, 0},
    };
    for (const Case& c : cases) {
        auto block = Dib(c.size, c.width, c.height, c.bits, c.compression, c.used, c.extra);
        const auto d = platform::ReadDibLayout(block.data(), block.size());
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d->bitsOffset, c.bitsOffset) << c.what;
        EXPECT_EQ(d->stride, c.stride) << c.what;
        EXPECT_EQ(d->colours, c.colours) << c.what;
        EXPECT_EQ(d->topDown, c.height < 0) << c.what;
        // One byte short of the rows is refused, unless the rows are elsewhere.
        EXPECT_FALSE(platform::ReadDibLayout(block.data(), block.size() - 1)) << c.what;
        EXPECT_TRUE(platform::ReadDibLayout(block.data(), d->bitsOffset, false)) << c.what;
    }
}

TEST(DibLayout, RefusesHeadersThatDoNotDescribeTheirBlock) {
    struct Case {
        const char* what;
        DWORD size;
        LONG width, height;
        WORD bits;
        DWORD compression, used;
        std::size_t extra;
    };
    // Blocks are mostly larger than needed so that one rule alone refuses them. Width 70000 would
    // fit in its 1 MiB, and 257 colours take 1028 of 4096 bytes. The cut-off masks would end at
    // byte 52 of a 48-byte block.
    const Case cases[] = {
        {"unknown header size", 44, 1, 1, 8, BI_RGB, 0, 4096},
        {"zero width", 40, 0, 1, 24, BI_RGB, 0, 64},
        {"width past 65535", 40, 70000, 1, 8, BI_RGB, 0, 1 << 20},
        {"height of INT_MIN", 40, 1, INT32_MIN, 24, BI_RGB, 0, 64},
        {"bit count 7", 40, 1, 1, 7, BI_RGB, 0, 4096},
        {"run-length compression", 40, 1, 1, 8, BI_RLE8, 0, 4096},
        {"bit fields at 24 bits", 40, 1, 1, 24, BI_BITFIELDS, 0, 4096},
        {"colour count past the block", 40, 1, 1, 24, BI_RGB, 0x40000000, 64},
        {"more than 256 colours at 8 bits", 40, 1, 1, 8, BI_RGB, 257, 4096},
        {"masks cut off", 40, 1, 1, 32, BI_BITFIELDS, 0, 8},
        {"rows whose size overflows 32 bits", 40, 65535, 65535, 32, BI_RGB, 0, 64},
    };
    for (const Case& c : cases) {
        auto block = Dib(c.size, c.width, c.height, c.bits, c.compression, c.used, c.extra);
        EXPECT_FALSE(platform::ReadDibLayout(block.data(), block.size())) << c.what;
    }
    EXPECT_FALSE(platform::ReadDibLayout(nullptr, 100));
    // Four bytes are enough to read the size field, so it is the comparison with the declared 40
    // that refuses this block.
    const DWORD truncated = 40;
    EXPECT_FALSE(platform::ReadDibLayout(&truncated, sizeof truncated));
}

TEST(DibLayout, ColourCountsFollowTheHeaderKind) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biBitCount = 4;
    EXPECT_EQ(platform::DibColourCount(h), 16u);
    h.biBitCount = 24;
    EXPECT_EQ(platform::DibColourCount(h), 0u);
    h.biClrUsed = 7;
    EXPECT_EQ(platform::DibColourCount(h), 7u);
    // The core header overwrites only the first 12 bytes. biClrUsed still holds 7 from above and
    // must be ignored, so 8 bits give 256.
    BITMAPCOREHEADER core{12, 4, 4, 1, 8};
    std::memcpy(&h, &core, sizeof core);
    EXPECT_EQ(platform::DibColourCount(h), 256u);
}

} // namespace dib_layout_test

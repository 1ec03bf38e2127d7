/*
 * Checks how a packed DIB is sized, allocated and recognised. The tests build a PackedDibFormat
 * with Format, turn it into a layout with PackedDibLayoutFor, then have NewPackedDib make a global
 * memory block from it or PackedDibMatches compare it with one. The first test goes through
 * accepted sizes field by field, the second probes the limits on sides and block size, and the
 * third changes the layout or the block and expects a mismatch. A block is locked only inside an
 * inner scope, so the guard is gone before GlobalFree takes the handle.
 */
#include "platform/packed_dib.h"

#include <cstring>

#include <gtest/gtest.h>

namespace packed_dib_test {

using platform::PackedDibFormat;

// The table size and the colour count are separate arguments so that a 256-entry palette can go
// with a biClrUsed of 0. The side and block limits keep their defaults; tests that need others set
// them on a copy.
PackedDibFormat Format(WORD bits, DWORD table, DWORD used, bool sizeImage, bool masks = false) {
    PackedDibFormat f;
    f.bitCount = bits;
    f.tableEntries = table;
    f.coloursUsed = used;
    f.sizeImage = sizeImage;
    // Red sits in the lowest byte here. Left unset, the masks make the first test expect BI_RGB.
    if (masks)
        f.masks = std::array<DWORD, 3>{0x000000FF, 0x0000FF00, 0x00FF0000};
    return f;
}

// The bitmaps the libraries make: each block is read back through the
// platform's DIB reader and its header compared field by field.
TEST(PackedDib, EachFormatLaysOutHeaderMasksTableAndRows) {
    struct Case {
        PackedDibFormat format;
        std::int64_t width, height;
        std::uint64_t stride, bitsOffset;
    };
    // Rows are padded to 4 bytes: 5 pixels of 8 bits take 8 bytes, 3 pixels of 24 bits take 9 and
    // become 12. The offset is the 40-byte header plus 4 bytes per palette entry, or plus 12 for
    // three masks.
    const Case cases[] = {
        {Format(8, 256, 256, true), 5, 3, 8, 40 + 1024},   // a grey plane with its palette
        {Format(8, 256, 0, false), 4, 2, 4, 40 + 1024},    // palette left unnamed
        {Format(24, 0, 0, false), 3, 2, 12, 40},           // the composed picture
        {Format(24, 0, 0, true), 1, 1, 4, 40},             //
        {Format(32, 0, 0, true), 3, 2, 12, 40},            // colour with a fourth byte
        {Format(32, 0, 0, true, true), 2, 7, 8, 40 + 12},  // reversed colour: masks
        {Format(8, 256, 256, true), 65535, 1, 65536, 1064} // the widest side drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.format.bitCount << " bits, " << c.width << " x " << c.height);
        const auto layout = platform::PackedDibLayoutFor(c.width, c.height, c.format);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->stride, c.stride);
        EXPECT_EQ(layout->bitsOffset, c.bitsOffset);
        EXPECT_EQ(layout->imageBytes, c.stride * std::uint64_t(c.height));
        EXPECT_EQ(layout->total, c.bitsOffset + layout->imageBytes);

        const HGLOBAL dib = platform::NewPackedDib(*layout);
        ASSERT_NE(dib, 0u);
        EXPECT_EQ(GlobalSize(dib), layout->total);
        {
            platform::GlobalLockGuard block(dib);
            ASSERT_TRUE(block);
            BITMAPINFOHEADER h;
            // Copied out, so the header is read without assuming anything about the block's
            // alignment.
            std::memcpy(&h, block.bytes(), sizeof h);
            EXPECT_EQ(h.biSize, 40u);
            EXPECT_EQ(h.biWidth, c.width);
            EXPECT_EQ(h.biHeight, c.height);
            EXPECT_EQ(h.biPlanes, 1);
            EXPECT_EQ(h.biBitCount, c.format.bitCount);
            EXPECT_EQ(h.biCompression, c.format.masks ? BI_BITFIELDS : BI_RGB);
            EXPECT_EQ(h.biSizeImage, c.format.sizeImage ? DWORD(layout->imageBytes) : 0u);
            EXPECT_EQ(h.biClrUsed, c.format.coloursUsed);
            EXPECT_EQ(h.biClrImportant, c.format.coloursUsed);
            EXPECT_EQ(h.biXPelsPerMeter, 0);
            const auto read = platform::ReadDibLayout(block.bytes(), block.size());
            ASSERT_TRUE(read);
            EXPECT_EQ(read->stride, layout->stride);
            EXPECT_EQ(read->imageBytes, layout->imageBytes);
            if (c.format.masks) {
                EXPECT_EQ(read->masks[0], 0xFFu);
                EXPECT_EQ(read->masks[2], 0xFF0000u);
            }
            // The reader counts 2^bits colours when biClrUsed is 0.
            if (c.format.tableEntries == c.format.coloursUsed || c.format.bitCount == 8) {
                EXPECT_EQ(read->bitsOffset, layout->bitsOffset);
            }
            bool zero = true;
            // Starts at the palette: 1064 - 4 * 256 = 40, just past the header. With masks it
            // starts at 52, since those 12 bytes are not zero.
            for (std::uint64_t i = layout->bitsOffset - 4 * c.format.tableEntries;
                 i < layout->total; ++i)
                zero = zero && block.bytes()[i] == std::byte{0};
            EXPECT_TRUE(zero) << "table and rows start black";
            EXPECT_TRUE(platform::PackedDibMatches(block.bytes(), block.size(), *layout));
        }
        EXPECT_TRUE(platform::PackedDibMatches(dib, *layout));
        EXPECT_EQ(GlobalFree(dib), 0u);
    }
}

TEST(PackedDib, SizesPastTheHeaderOrTheLargestBlockAreRefused) {
    const PackedDibFormat grey = Format(8, 256, 256, true);
    PackedDibFormat drawn = grey;
    drawn.largestSide = 65535;
    // 1064 bytes before the rows: rows of 2 GiB - 1064 bytes fill the
    // largest block exactly.
    const std::int64_t fills = (std::int64_t{1} << 31) - 1064;
    struct Case {
        std::int64_t width, height;
        // A reference, so grey and drawn must outlive the array. The temporary in the last row
        // lives as long as the array, because brace initialization extends it.
        const PackedDibFormat& format;
        bool made;
    };
    // The width `fills` is a multiple of 4, so its row has no padding and the total is exactly
    // 2^31 bytes; 4 pixels more go past it. 65536 is refused for `drawn` but accepted for `grey`,
    // which shows that largestSide decides.
    const Case cases[] = {
        {0, 5, grey, false},
        {5, 0, grey, false},
        {-1, 5, grey, false},
        {5, -1, grey, false},
        {65535, 2, drawn, true},
        {65536, 1, drawn, false},
        {1, 65536, drawn, false},
        {65536, 1, grey, true},
        {fills, 1, grey, true},
        {fills + 4, 1, grey, false},
        {1 << 30, 4, grey, false},
        {0x80000000LL, 1, grey, false},
        {32767, 32767, Format(24, 0, 0, true), false}, // 3 GiB of rows
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::PackedDibLayoutFor(c.width, c.height, c.format).has_value(), c.made)
            << c.width << " x " << c.height;
    EXPECT_EQ(platform::NewPackedDib(0, 5, grey), 0u);
    // A format may take sides of 0 and keep its blocks below 2 GiB.
    PackedDibFormat narrow = grey;
    narrow.smallestSide = 0;
    // One byte below 2 GiB: `fills` now totals 0x80000000 and is refused, while `fills - 4` totals
    // 0x7FFFFFFC and fits.
    narrow.largestBlock = 0x7FFFFFFF;
    const auto empty = platform::PackedDibLayoutFor(0, 5, narrow);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->imageBytes, 0u);
    EXPECT_EQ(empty->total, 1064u);
    EXPECT_FALSE(platform::PackedDibLayoutFor(-1, 5, narrow));
    EXPECT_FALSE(platform::PackedDibLayoutFor(fills, 1, narrow));
    EXPECT_TRUE(platform::PackedDibLayoutFor(fills - 4, 1, narrow));
    // A 4 x 4 grey bitmap is within the limits, so the null handle must come from the failed
    // allocation. The setting is put back at once because later tests allocate too.
    platform::FailGlobalAllocation(0);
    EXPECT_EQ(platform::NewPackedDib(4, 4, grey), 0u); // no memory
    platform::FailGlobalAllocation(-1);
}

TEST(PackedDib, ABlockMatchesOnlyTheDibItHolds) {
    const auto layout = platform::PackedDibLayoutFor(6, 4, Format(8, 256, 256, true));
    ASSERT_TRUE(layout);
    const HGLOBAL dib = platform::NewPackedDib(*layout);
    ASSERT_NE(dib, 0u);
    struct Case {
        std::int64_t width, height;
        PackedDibFormat format;
    };
    // 7 x 4 has the same stride of 8 and total of 1096 as 6 x 4, so only the width tells them
    // apart. The 2 x 2 layout needs just 1072 bytes and would fit in the block, so size alone
    // cannot decide.
    const Case others[] = {
        {7, 4, Format(8, 256, 256, true)},    {6, 3, Format(8, 256, 256, true)},
        {6, 4, Format(24, 0, 0, true)},       {6, 4, Format(8, 256, 0, true)},
        {6, 4, Format(32, 0, 0, true, true)}, {2, 2, Format(8, 256, 256, true)},
    };
    for (const Case& c : others) {
        const auto other = platform::PackedDibLayoutFor(c.width, c.height, c.format);
        ASSERT_TRUE(other);
        EXPECT_FALSE(platform::PackedDibMatches(dib, *other)) << c.width << " x " << c.height;
    }
    // A block shorter than the DIB, or none at all.
    {
        platform::GlobalLockGuard block(dib);
        EXPECT_FALSE(platform::PackedDibMatches(block.bytes(), block.size() - 1, *layout));
        EXPECT_FALSE(platform::PackedDibMatches(nullptr, block.size(), *layout));
    }
    EXPECT_FALSE(platform::PackedDibMatches(HGLOBAL{0}, *layout));
    EXPECT_TRUE(platform::PackedDibMatches(dib, *layout));
    // A header of another kind or compression over the same shape matches
    // the shape only.
    {
        platform::GlobalLockGuard block(dib);
        BITMAPINFOHEADER h;
        std::memcpy(&h, block.bytes(), sizeof h);
        // Width, height and bit count stay as they were, so only the default, stricter comparison
        // has a reason to refuse the block.
        h.biSize = 108;
        h.biCompression = BI_BITFIELDS;
        std::memcpy(block.bytes(), &h, sizeof h);
    }
    EXPECT_FALSE(platform::PackedDibMatches(dib, *layout));
    EXPECT_TRUE(platform::PackedDibMatches(dib, *layout, platform::DibMatch::Shape));
    // Same stride and total again, so Shape must compare the width itself.
    const auto wider = platform::PackedDibLayoutFor(7, 4, Format(8, 256, 256, true));
    EXPECT_FALSE(platform::PackedDibMatches(dib, *wider, platform::DibMatch::Shape));
    EXPECT_EQ(GlobalFree(dib), 0u);
}

} // namespace packed_dib_test

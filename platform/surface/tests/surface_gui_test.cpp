// Surfaces: fills, nearest-pixel scaled copies with and without the black
// key, packed DIBs of each form the views make, and the creation seam.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/packed_dib.h"
#include "platform/surface.h"

namespace surface_gui_test {

using platform::Surface;

// Drops the top byte, which QImage reports as 0xFF for RGB32, so that expectations can be written
// as plain colours.
std::uint32_t At(const Surface& s, int x, int y) {
    return s.image().pixel(x, y) & 0x00FFFFFFu;
}

// Scales 3x2 pixels to 6x4, so each source pixel becomes a 2x2 block, inside a one-pixel border
// that has to keep the fill colour.
TEST(Surface, FillAndScaledCopiesTakeTheNearestSourcePixel) {
    Surface source(3, 2);
    // Gives each source pixel its own non-zero value, from 0x10 at (0, 0) to 0x10 * (1 + 2 + 3) =
    // 0x60 at (2, 1), so a wrongly chosen pixel shows up.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.ColourFill(RECT{x, y, x + 1, y + 1}, std::uint32_t(0x10 * (1 + x + 3 * y)));
    source.ColourFill(RECT{1, 0, 2, 1}, 0); // black: transparent with the key

    Surface target(8, 6);
    ASSERT_TRUE(target.ColourFill(RECT{0, 0, 8, 6}, 0x634F01));
    ASSERT_TRUE(target.Blit(RECT{1, 1, 7, 5}, source, RECT{0, 0, 3, 2}, true));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint32_t want = 0x634F01;
            if (x >= 1 && x < 7 && y >= 1 && y < 5) {
                // Works out the expected source pixel separately from Blit: target (5, 3) maps to
                // sx = 4 * 3 / 6 = 2 and sy = 2 * 2 / 4 = 1, value 0x60.
                const int sx = (x - 1) * 3 / 6, sy = (y - 1) * 2 / 4;
                const std::uint32_t v =
                    sx == 1 && sy == 0 ? 0 : std::uint32_t(0x10 * (1 + sx + 3 * sy));
                want = v == 0 ? 0x634F01 : v;
            }
            EXPECT_EQ(At(target, x, y), want) << x << "," << y;
        }
    // Without the key black is copied; a rectangle past the source fails.
    ASSERT_TRUE(target.Blit(RECT{0, 0, 3, 2}, source, RECT{0, 0, 3, 2}));
    EXPECT_EQ(At(target, 1, 0), 0u);
    EXPECT_FALSE(target.Blit(RECT{0, 0, 3, 2}, source, RECT{0, 0, 4, 2}));
    // Left equals right, so the area is empty although its top and bottom differ.
    EXPECT_FALSE(target.ColourFill(RECT{5, 5, 5, 9}, 1));
}

// Builds a 3x2 bottom-up DIB in each form and loads it into a 4x4 surface. Three pixels do not
// fill a multiple of four bytes at 8 or 24 bits, so those cases also cover row padding.
TEST(Surface, PackedDibsLandUprightAtTheTopLeft) {
    struct Case {
        WORD bits;
        bool masks;
    } const cases[] = {{8, false}, {24, false}, {32, false}, {32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        platform::PackedDibFormat format;
        format.bitCount = c.bits;
        format.tableEntries = c.bits == 8 ? 256 : 0;
        format.coloursUsed = format.tableEntries;
        if (c.masks)
            format.masks = std::array<DWORD, 3>{0x000000FF, 0x0000FF00, 0x00FF0000};
        const auto layout = platform::PackedDibLayoutFor(3, 2, format);
        ASSERT_TRUE(layout);
        const HGLOBAL dib = platform::NewPackedDib(*layout);
        {
            // The inner scope ends this lock before SetDibBits takes its own and before the block
            // is freed.
            platform::GlobalLockGuard block(dib);
            auto* bytes = reinterpret_cast<std::uint8_t*>(block.bytes());
            // The colour table follows the 40-byte BITMAPINFOHEADER directly.
            auto* table = bytes + 40;
            for (int i = 0; i < 256 && c.bits == 8; ++i) {
                // The three channels follow different formulas, so swapped channels cannot pass
                // unnoticed.
                table[4 * i] = std::uint8_t(i);           // blue
                table[4 * i + 1] = std::uint8_t(2 * i);   // green
                table[4 * i + 2] = std::uint8_t(255 - i); // red
            }
            auto* rows = bytes + layout->bitsOffset;
            // Stored row 0 is the bottom picture row.
            for (int r = 0; r < 2; ++r)
                for (int x = 0; x < 3; ++x) {
                    std::uint8_t* p = rows + r * layout->stride + x * (c.bits / 8);
                    // Encodes column and stored row in one value: x = 2 in stored row 1 gives 31.
                    // The largest index used is therefore 31, well inside the table.
                    const std::uint8_t v = std::uint8_t(10 * (x + 1) + r);
                    if (c.bits == 8) {
                        p[0] = v;
                    } else {
                        p[0] = v; // blue, or red with the masks
                        p[1] = std::uint8_t(v + 1);
                        p[2] = std::uint8_t(v + 2);
                    }
                }
        }
        Surface s(4, 4);
        ASSERT_TRUE(s.SetDibBits(dib));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // Picture row y was stored as row 1 - y. At (0, 0) v is 11, which through the
                // 8-bit table means red 244, green 22, blue 11.
                const std::uint8_t v = std::uint8_t(10 * (x + 1) + (1 - y));
                std::uint32_t want;
                if (c.bits == 8)
                    want =
                        std::uint32_t(255 - v) << 16 | std::uint32_t(std::uint8_t(2 * v)) << 8 | v;
                else if (c.masks)
                    want =
                        std::uint32_t(v) << 16 | std::uint32_t(v + 1) << 8 | std::uint32_t(v + 2);
                else
                    want = std::uint32_t(v + 2) << 16 | std::uint32_t(v + 1) << 8 | v;
                EXPECT_EQ(At(s, x, y), want) << x << "," << y;
            }
        // The corner lies outside the 3x2 picture and must still hold the black of a new surface.
        EXPECT_EQ(At(s, 3, 3), 0u);
        GlobalFree(dib);
    }
    Surface s(2, 2);
    EXPECT_FALSE(s.SetDibBits(0));
}

TEST(Surface, DirectDrawCreationCanBeMadeToFail) {
    // One failure is armed: the first Create uses it up and the second succeeds without a reset.
    platform::FailDirectDrawCreation(1);
    EXPECT_EQ(platform::DirectDraw::Create(), nullptr);
    auto dd = platform::DirectDraw::Create();
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(dd->CreateSurface(0, 5), nullptr);
    auto s = dd->CreateSurface(5, 4);
    ASSERT_NE(s, nullptr);
    std::size_t pitch = 0;
    std::uint32_t* rows = s->Lock(&pitch);
    // Five pixels of four bytes make 20 bytes a row.
    EXPECT_EQ(pitch, 20u);
    // The pitch is in bytes but `rows` counts pixels: 20 / 4 + 2 = 7 is pixel 2 of row 1.
    rows[pitch / 4 + 2] = 0xFF123456u;
    s->Unlock();
    EXPECT_EQ(At(*s, 2, 1), 0x123456u);
}

} // namespace surface_gui_test

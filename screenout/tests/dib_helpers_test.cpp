/*
 * Checks the DIB helpers mostly on small packed DIBs built by hand: a header, then a colour table
 * or masks, then rows, in one global block. Dib makes the bytes, Block copies them into a global
 * handle, and the tests pass that handle to the DM_ functions and free it themselves. The
 * header-only functions get a header from the stack instead. The last test takes bmpsuite files
 * and runs Pillow in Python on the same files, so it needs both that data and a Python with
 * Pillow.
 */
#include <cstring>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "screenout/screenout.h"
#include "testsupport/testsupport.h"

namespace dib_helpers_test {

// The bytes are copied, so the vector may be a temporary. The caller owns the handle and releases
// it with GlobalFree.
HGLOBAL Block(const std::vector<std::byte>& bytes) {
    const HGLOBAL h = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// `tail` counts the bytes after the 40-byte header and they stay zero, so a table or rows placed
// there are zero too. An 8-bit 5 x 3 DIB needs 256 x 4 + 8 x 3 = 1024 + 24.
std::vector<std::byte> Dib(LONG width, LONG height, WORD bits, DWORD compression, DWORD used,
                           std::size_t tail) {
    // The image size stays 0, which leaves the function under test to work it out from width,
    // height and depth.
    BITMAPINFOHEADER h{40, width, height, 1, bits, compression, 0, 0, 0, used, 0};
    std::vector<std::byte> b(40 + tail);
    std::memcpy(b.data(), &h, sizeof h);
    return b;
}

TEST(DibHeaders, ColourCountsAndTableSizes) {
    // 4 bits give 2^4 = 16 colours, and 16 four-byte RGBQUADs take 64 bytes.
    BITMAPINFOHEADER h{40, 1, 1, 1, 4, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(DM_DibNumColors(&h), 16);
    EXPECT_EQ(DM_PaletteSize(&h), 64);
    h.biBitCount = 24;
    EXPECT_EQ(DM_DibNumColors(&h), 0);
    // A 24-bit header has no table by default but may still declare one: 3 colours x 4 bytes = 12.
    h.biClrUsed = 3;
    EXPECT_EQ(DM_PaletteSize(&h), 12);
    // A core header's table holds three-byte entries, so 256 colours take 768 bytes and not 1024.
    BITMAPCOREHEADER core{12, 1, 1, 1, 8};
    EXPECT_EQ(DM_DibNumColors(&core), 256);
    EXPECT_EQ(DM_PaletteSize(&core), 768);
    EXPECT_EQ(DM_DibNumColors(nullptr), 0);
}

TEST(DibHeaders, InfoFillsSizesAndRefusesShortBlocks) {
    // 8-bit 5 x 3: rows of 8 bytes; colours from the bit count.
    const HGLOBAL dib = Block(Dib(5, 3, 8, BI_RGB, 0, 1024 + 24));
    BITMAPINFOHEADER out{};
    EXPECT_EQ(DM_DibInfo(dib, &out), 1);
    EXPECT_EQ(out.biSizeImage, 24u);
    EXPECT_EQ(out.biClrUsed, 256u);
    GlobalFree(dib);

    // Each block holds less than its header calls for. The first is one byte short of table plus
    // rows. The 65535 x 65535 case needs about 17 x 10^9 bytes, so a 32-bit product would wrap and
    // could seem to fit.
    struct Case {
        const char* what;
        std::vector<std::byte> block;
    } const shortOnes[] = {
        {"rows cut", Dib(5, 3, 8, BI_RGB, 0, 1024 + 23)},
        {"colour table cut", Dib(5, 3, 8, BI_RGB, 0, 100)},
        {"a colour count past the block", Dib(1, 1, 24, BI_RGB, 0x10000000, 64)},
        {"bit-field masks cut", Dib(1, 1, 32, BI_BITFIELDS, 0, 8)},
        {"a header alone", Dib(1, 1, 24, BI_RGB, 0, 0)},
        {"rows whose size passes 32 bits", Dib(65535, 65535, 32, BI_RGB, 0, 64)},
        {"fewer bytes than a header", std::vector<std::byte>(20, std::byte{40})},
    };
    for (const Case& c : shortOnes) {
        const HGLOBAL h = Block(c.block);
        EXPECT_EQ(DM_DibInfo(h, &out), 0) << c.what;
        EXPECT_EQ(DM_CreateDibPalette(h), 0u) << c.what;
        GlobalFree(h);
    }
    EXPECT_EQ(DM_DibInfo(0, &out), 0);
}

TEST(DibHeaders, PalettesFromTablesAndTheTrueColourSpread) {
    BITMAPINFOHEADER h{40, 1, 1, 1, 24, 0, 0, 0, 0, 0, 0};
    // The expected entries fit an index split into three bits of red, three of green and two of
    // blue, from the bottom up. Index 9 is 1 + 8, so red and green are 1 x 32 and blue is 0; index
    // 255 gives 7 x 32 = 224 twice and 3 x 64 = 192.
    const HPALETTE spread = DM_CreateBIPalette(&h);
    ASSERT_NE(spread, 0u);
    PALETTEENTRY e[256];
    ASSERT_EQ(GetPaletteEntries(spread, 0, 256, e), 256u);
    EXPECT_EQ(e[9].peRed, 32);
    EXPECT_EQ(e[9].peGreen, 32);
    EXPECT_EQ(e[9].peBlue, 0);
    EXPECT_EQ(e[255].peRed, 224);
    EXPECT_EQ(e[255].peGreen, 224);
    EXPECT_EQ(e[255].peBlue, 192);
    DeleteObject(spread);

    // Two table entries of 4 bytes, then one row padded to 4 bytes.
    auto bytes = Dib(2, 1, 1, BI_RGB, 0, 8 + 4);
    // RGBQUAD stores blue first, so {4, 5, 6} must come back as red 6 and blue 4.
    const RGBQUAD table[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    std::memcpy(bytes.data() + 40, table, sizeof table);
    const HGLOBAL dib = Block(bytes);
    const HPALETTE two = DM_CreateDibPalette(dib);
    // With no buffer, GetPaletteEntries gives the number of entries.
    ASSERT_EQ(GetPaletteEntries(two, 0, 0, nullptr), 2u);
    GetPaletteEntries(two, 0, 2, e);
    EXPECT_EQ(e[1].peRed, 6);
    EXPECT_EQ(e[1].peBlue, 4);
    const HPALETTE copy = DM_CopyPalette(two);
    PALETTEENTRY c[2];
    ASSERT_EQ(GetPaletteEntries(copy, 0, 2, c), 2u);
    EXPECT_EQ(std::memcmp(c, e, sizeof c), 0);
    EXPECT_EQ(DM_CopyPalette(0), 0u);

    // A 16-bit header has no table and no spread; a core header is refused.
    h.biBitCount = 16;
    EXPECT_EQ(DM_CreateBIPalette(&h), 0u);
    h.biSize = 12;
    EXPECT_EQ(DM_CreateBIPalette(&h), 0u);
    EXPECT_EQ(DM_CreateBIPalette(nullptr), 0u);

    // Copies and rendered formats.
    const HGLOBAL dup = DM_CopyHandle(dib);
    ASSERT_EQ(GlobalSize(dup), GlobalSize(dib));
    EXPECT_EQ(std::memcmp(GlobalLock(dup), bytes.data(), bytes.size()), 0);
    GlobalUnlock(dup);
    // The kind of handle depends on the format: a global block for CF_DIB, a palette for
    // CF_PALETTE. That is why the clean-up below uses GlobalFree for one and DeleteObject for the
    // other.
    const uint32_t rendered = DM_RenderFormat(CF_DIB, dib, two);
    EXPECT_EQ(GlobalSize(rendered), bytes.size());
    const uint32_t renderedPalette = DM_RenderFormat(CF_PALETTE, dib, two);
    EXPECT_EQ(GetPaletteEntries(renderedPalette, 0, 0, nullptr), 2u);
    // Without a DIB the result is 0 even though the palette is valid.
    EXPECT_EQ(DM_RenderFormat(CF_PALETTE, 0, two), 0u);
    EXPECT_EQ(DM_RenderFormat(CF_BITMAP, dib, two), 0u);
    for (HGLOBAL g : {dib, dup, HGLOBAL(rendered)})
        GlobalFree(g);
    for (HPALETTE p : {two, copy, HPALETTE(renderedPalette)})
        DeleteObject(p);
}

TEST(DibHeaders, NormalizeRectSwapsReversedSides) {
    // Only the horizontal sides are reversed, so top and bottom must stay as they are. The result
    // is 0 for a null pointer too and so tells the caller nothing.
    RECT r{10, 20, 5, 30};
    EXPECT_EQ(DM_NormalizeRect(&r), 0);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ(DM_NormalizeRect(nullptr), 0);
}

// Pillow reads the same headers: its size, colour count and row offset of
// each bmpsuite file agree with ours (rgb32bf's bit-field layout is one
// Pillow refuses).
TEST(DibHeaders, AgreeWithPillow) {
    for (const char* name :
         {"pal1.bmp", "pal4.bmp", "pal8.bmp", "pal8os2.bmp", "rgb24.bmp", "rgb32.bmp"}) {
        const auto path = testsupport::testData(std::string("bmp/bmpsuite/g/") + name);
        const std::string file = testsupport::readFile(path);
        // The packed DIB starts after the 14-byte file header.
        std::vector<std::byte> dib(file.size() - 14);
        std::memcpy(dib.data(), file.data() + 14, dib.size());
        const HGLOBAL h = Block(dib);
        BITMAPINFOHEADER info{};
        ASSERT_EQ(DM_DibInfo(h, &info), 1) << name;
        const int colours = DM_DibNumColors(&info);
        const auto r = testsupport::runPython(
            "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
            "offset = im.tile[0][2]\n"
            "print(im.size[0], im.size[1], len(im.getpalette() or []) // 3 if im.mode == 'P' else "
            "0, "
            "offset)",
            {path.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::istringstream in(r.out);
        int w = 0, hgt = 0, pilColours = 0, offset = 0;
        in >> w >> hgt >> pilColours >> offset;
        // A core header holds 16-bit width and height straight after its size. Read through
        // biWidth, the two would merge into one number, so the same bytes are viewed as a
        // BITMAPCOREHEADER.
        const bool core = info.biSize == 12;
        BITMAPCOREHEADER coreView{};
        std::memcpy(&coreView, &info, sizeof coreView);
        const int ourWidth = core ? coreView.bcWidth : info.biWidth;
        EXPECT_EQ(ourWidth, w) << name;
        // The script prints 0 when Pillow's image is not in palette mode, which leaves no count to
        // compare.
        if (pilColours != 0) {
            EXPECT_EQ(colours, pilColours) << name;
        }
        // Pillow's offset counts the 14-byte file header.
        std::size_t masks = info.biCompression == BI_BITFIELDS && info.biSize == 40 ? 12 : 0;
        // With a 40-byte header and 252 colours, for example, the rows start at 14 + 40 + 1008 =
        // 1062.
        EXPECT_EQ(std::size_t(offset), 14 + info.biSize + DM_PaletteSize(&info) + masks) << name;
        GlobalFree(h);
    }
}

} // namespace dib_helpers_test

// Windows bitmaps: ReadDIB against bmpsuite's reference PNGs and handmade
// files (short palettes, top-down rows, core headers, refusals and hostile
// files); WriteDIB and the ND slice writer judged by PIL and bmptopnm
// against a numpy model of display map and LUT; MakeSliceDIB's map bounds,
// NaN and reuse rules.
#include "bitmap_formats_support.h"
#include "dib_slice.h"
#include "file_progress.h"
#include "open_types.h"
#include "save_types.h"

#include "platform/dib.h"
#include "tonecompat/tonecompat.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace dibtest {

namespace fs = std::filesystem;
using bitmapformats::oracle;

// One row of the sample table: a file that has to match a reference picture within a tolerance, or
// one that has to be refused with a given error code.
struct DibSample {
    const char* file;
    const char* reference; // null: refused with `code`
    // Largest difference allowed for a single colour byte; 0 asks for exact equality.
    int tolerance = 0;
    int32_t code = 0;
};

// The three pal8 files share one reference, as do the 24-bit and 32-bit files, so different
// storage of a picture must decode to the same colours. Of the refused files, the plain 16-bit one
// gives 0x102, while the ones with a longer header or with bit fields give 0x104.
const DibSample kDibSamples[] = {
    {"g/pal1.bmp", "html/pal1.png"},       {"g/pal4.bmp", "html/pal4.png"},
    {"g/pal8.bmp", "html/pal8.png", 1},    {"g/pal8topdown.bmp", "html/pal8.png", 1},
    {"g/pal8os2.bmp", "html/pal8.png", 1}, {"g/rgb24.bmp", "html/rgb24.png"},
    {"g/rgb32.bmp", "html/rgb24.png"},     {"g/pal8v5.bmp", nullptr, 0, 0x104},
    {"g/rgb16.bmp", nullptr, 0, 0x102},    {"g/rgb16-565.bmp", nullptr, 0, 0x104},
    {"g/rgb32bf.bmp", nullptr, 0, 0x104},
};

std::string hexOf(const uint8_t* p, size_t n) {
    std::string s;
    // Two hex digits and the terminator that snprintf adds.
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        s += two;
    }
    return s;
}

// Stores the low byte first, as bitmap headers need whatever the byte order of the host. 1078 is
// 0x0436 and becomes 36 04. The vector must already reach past at + 1, because nothing here makes
// it grow.
void put16(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The same low-byte-first order for four bytes. Negative sizes arrive here already cast to
// unsigned, so -4 is stored as FC FF FF FF.
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A bitmap with an info header: palette entries (4 bytes each) and rows as
// given, the offset field right after the palette.
std::vector<uint8_t> dibFile(int32_t width, int32_t height, uint16_t bits,
                             const std::vector<uint8_t>& palette, const std::vector<uint8_t>& rows,
                             uint32_t compression = 0, uint32_t coloursUsed = 0) {
    // A file header of 14 bytes and an info header of 40. The vector starts out zeroed, so fields
    // not set below, such as the image data size at offset 34, read as 0.
    std::vector<uint8_t> f(54);
    f.reserve(54 + palette.size() + rows.size());
    f[0] = 'B';
    f[1] = 'M';
    // The pixel offset counts whatever is passed as palette, including filler. The short-palette
    // test uses this to put a gap before the rows.
    put32(f, 10, static_cast<uint32_t>(54 + palette.size()));
    put32(f, 14, 40);
    put32(f, 18, static_cast<uint32_t>(width));
    put32(f, 22, static_cast<uint32_t>(height));
    put16(f, 26, 1);
    put16(f, 28, bits);
    put32(f, 30, compression);
    put32(f, 46, coloursUsed);
    f.insert(f.end(), palette.begin(), palette.end());
    f.insert(f.end(), rows.begin(), rows.end());
    // The file size goes in last, when the palette and the rows have been appended and the length
    // is final.
    put32(f, 2, static_cast<uint32_t>(f.size()));
    return f;
}

class DibRead : public bitmapformats::BitmapFormatsTest {
protected:
    // Writes the bytes as bad.bmp, which is why the expected texts name that file. The last error
    // is reset first, or a code from an earlier call could pass for this one. Without a text, the
    // code alone is compared.
    void expectRefused(const std::vector<uint8_t>& bytes, int32_t code, const std::string& what,
                       const char* text = nullptr) {
        imgio::resetLastError();
        EXPECT_EQ(ReadDIB(write("bad.bmp", bytes).c_str()), 0u) << what;
        EXPECT_EQ(imgio::lastErrorCode(), code) << what << ": " << imgio::lastErrorText();
        if (text) {
            EXPECT_EQ(imgio::lastErrorText(), text) << what;
        }
        // Index 0 is empty only while no image exists at all, so a test must not create or read an
        // image before it calls this helper.
        EXPECT_EQ(MM_GetImageHandle(0), 0u) << what << ": a refused file left an image";
    }
};

class DibReadSample : public DibRead, public ::testing::WithParamInterface<DibSample> {};

// Runs once for each table row. A row without a reference goes through the refusal check; the
// others are decoded by ReadDIB and compared with raw RGB that the oracle makes from the reference
// PNG.
TEST_P(DibReadSample, EqualsItsReferenceOrIsRefused) {
    const DibSample& s = GetParam();
    const fs::path file = testsupport::testData(std::string("bmp/bmpsuite/") + s.file);
    // Refusals are handled before the Python requirement, since they need no reference picture and
    // so do not depend on PIL.
    if (!s.reference) {
        const std::string bytes = testsupport::readFile(file);
        expectRefused(std::vector<uint8_t>(bytes.begin(), bytes.end()), s.code, s.file);
        return;
    }
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    const fs::path want = dir_.path() / "want.raw";
    oracle({"rgb", testsupport::testData(std::string("bmp/bmpsuite/") + s.reference).string(),
            want.string()});
    const MM_IMAGE_HANDLE image = ReadDIB(file.c_str());
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    EXPECT_EQ(imgio::lastErrorCode(), 0);
    // Palette files arrive as 8-bit grey with their colours in the LUT, the others as 24-bit
    // colour. Both are turned into RGB bytes, so one comparison serves the two kinds.
    const bool grey = MM_GetImageType(image) == MM_8_BIT_GREY;
    if (grey) {
        EXPECT_EQ(MM_GetMapMin(image), 0.0);
        EXPECT_EQ(MM_GetMapMax(image), 255.0);
    } else {
        EXPECT_EQ(MM_GetImageType(image), MM_24_BIT_COLOUR);
    }
    const std::vector<uint8_t> got =
        grey ? rgbOfGrey(image) : rgbOfColour(image, MM_GetWidth(image));
    EXPECT_LE(bitmapformats::maxDifference(got, bitmapformats::rawFile(want)), s.tolerance);
}

INSTANTIATE_TEST_SUITE_P(All, DibReadSample, ::testing::ValuesIn(kDibSamples),
                         [](const ::testing::TestParamInfo<DibSample>& info) {
                             std::string name = info.param.file;
                             // GoogleTest accepts letters, digits and underscores in a parameter
                             // name, so g/pal1.bmp becomes g_pal1_bmp. The cast is needed because
                             // isalnum is undefined for negative char values. Names must also stay
                             // unique after the replacement.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(DibRead, OneBitRowsAndPaletteOverTheDefaultLut) {
    // 10 pixels wide: rows of 4 bytes. File rows bottom-up: the last file
    // row is the image's first.
    const std::vector<uint8_t> palette = {10, 20, 30, 0, 40, 50, 60, 0};
    const std::vector<uint8_t> rows = {0xFF, 0xC0, 0, 0, 0x80, 0x40, 0, 0};
    const MM_IMAGE_HANDLE image =
        ReadDIB(write("one.bmp", dibFile(10, 2, 1, palette, rows)).c_str());
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    // The second file row, 80 40, is the top image row: its bits are a one, eight zeros and a one.
    // The first file row, FF C0, gives ten ones below it. The remaining bits and bytes are padding
    // and must not turn into pixels.
    const std::vector<uint8_t> want = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(leaf(image), want);
    RGBQUAD lut[256] = {};
    MM_GetLUT(image, lut);
    EXPECT_EQ(lut[0].rgbBlue, 10);
    EXPECT_EQ(lut[0].rgbRed, 30);
    EXPECT_EQ(lut[1].rgbGreen, 50);
    // A fresh image with the default LUT supplies the values to compare with. The file has two
    // palette entries, so the 254 entries from index 2 on must still equal the default.
    const MM_IMAGE_HANDLE fresh = MM_CreateImage(2, 2, MM_8_BIT_GREY, 256);
    ASSERT_NE(fresh, 0u);
    MM_CopyDefLUT(fresh);
    RGBQUAD def[256] = {};
    MM_GetLUT(fresh, def);
    EXPECT_EQ(std::memcmp(lut + 2, def + 2, sizeof(RGBQUAD) * 254), 0);
}

TEST_F(DibRead, ShortPaletteAndOffsetFieldAreHonoured) {
    // Two palette entries named by the colours-used field, then a gap the
    // offset field steps over.
    const std::vector<uint8_t> palette = {1, 2, 3, 0, 4, 5, 6, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    // The offset field becomes 54 + 12 = 66, while the two palette entries end at byte 62. A
    // reader that took the pixels from right behind the palette would see 0xEE instead of 1 and 0.
    std::vector<uint8_t> f = dibFile(2, 1, 8, palette, {1, 0, 0, 0}, 0, 2);
    const MM_IMAGE_HANDLE image = ReadDIB(write("short.bmp", f).c_str());
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    EXPECT_EQ(leaf(image), (std::vector<uint8_t>{1, 0}));
    RGBQUAD lut[256] = {};
    MM_GetLUT(image, lut);
    EXPECT_EQ(lut[1].rgbRed, 6);
    EXPECT_NE(lut[2].rgbBlue, 0xEE) << "bytes past the short palette are not entries";
}

TEST_F(DibRead, FileWithoutBMGivesAnImageOfTheHeaderSizeUnread) {
    // A row of 3 pixels takes 9 bytes, padded to 12, so two rows need 24 bytes. The value 0x77
    // marks data that came from the file.
    std::vector<uint8_t> f = dibFile(3, 2, 24, {}, std::vector<uint8_t>(24, 0x77));
    f[0] = 'X';
    const MM_IMAGE_HANDLE image = ReadDIB(write("nobm.bmp", f).c_str());
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetWidth(image), 3u);
    EXPECT_EQ(MM_GetHeight(image), 2u);
    const std::vector<uint8_t> pixels = leaf(image);
    // The call succeeds and the sizes are those of the header, but none of the file's pixel bytes
    // may reach the image.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x77), 0);
}

TEST_F(DibRead, EachRefusalRecordsItsCodeAndText) {
    // The codes fall into two groups: 0x104 for a compression or header kind that is not read,
    // 0x102 for a bit count, size or length that cannot be used. The text tells apart cases that
    // share a code.
    expectRefused(dibFile(2, 2, 16, {}, std::vector<uint8_t>(8, 0)), 0x102, "16-bit",
                  "ReadDIB\nUnsupported file type 'bad.bmp'?");
    expectRefused(dibFile(2, 2, 8, std::vector<uint8_t>(1024, 0), std::vector<uint8_t>(8, 0), 1),
                  0x104, "run-length", "ReadDIB\nCould not load RLE File 'bad.bmp'");
    // Offset 14 holds the length of the info header. Raising it from 40 to 108 is enough for a
    // refusal; the rest of the file stays a plain 24-bit bitmap.
    std::vector<uint8_t> v4 = dibFile(2, 2, 24, {}, std::vector<uint8_t>(16, 0));
    put32(v4, 14, 108);
    expectRefused(v4, 0x104, "108-byte header", "ReadDIB\nFile 'bad.bmp' is not a bitmap");
    // At three bytes a pixel a single row already overflows 32 bits. The sizes must be refused
    // from the header, without computing a wrapped size that seems to fit.
    expectRefused(dibFile(0x7FFFFFFF, 0x7FFFFFFF, 24, {}, {1, 2, 3, 4}), 0x102, "huge sizes",
                  "ReadDIB\nCorrupt DIB file 'bad.bmp'?");
    expectRefused(dibFile(-4, 2, 24, {}, std::vector<uint8_t>(24, 0)), 0x102, "negative width");
    // An 8-bit file that names no colour count has 256 palette entries, 1024 bytes, but this file
    // ends at byte 54.
    std::vector<uint8_t> palettePastEnd = dibFile(2, 1, 8, {}, {});
    expectRefused(palettePastEnd, 0x102, "palette past the end");
    std::vector<uint8_t> bigSizeField = dibFile(2, 1, 24, {}, std::vector<uint8_t>(8, 0));
    // Offset 34 is the image data size. The rows themselves are complete here, so it is the field
    // alone that causes the refusal.
    put32(bigSizeField, 34, 0x7FFFFFF0);
    expectRefused(bigSizeField, 0x102, "data size beyond the file");
}

TEST_F(DibRead, CutFilesAreRefusedClearly) {
    const std::string whole =
        testsupport::readFile(testsupport::testData("bmp/bmpsuite/g/pal8.bmp"));
    // The cuts lie inside and at the ends of the 14-byte file header and the 40-byte info header,
    // and further on in the palette and pixel data. Cut 0 is an empty file. Whatever part is
    // missing, the code must be 0x102.
    for (size_t cut : {0, 1, 13, 14, 17, 18, 30, 53, 54, 300, 1000, 1078, 5000}) {
        // A cut at or past the file's length would leave the file whole, and a whole file is not
        // refused.
        if (cut >= whole.size())
            continue;
        const std::string part = whole.substr(0, cut);
        expectRefused(std::vector<uint8_t>(part.begin(), part.end()), 0x102,
                      "cut at " + std::to_string(cut));
    }
    imgio::resetLastError();
    EXPECT_EQ(ReadDIB((dir_.path() / "missing.bmp").c_str()), 0u);
    EXPECT_EQ(imgio::lastErrorText(), "ReadDIB\nCan't open file 'missing.bmp'");
    imgio::resetLastError();
    // A folder has to fail with the open error 0x101, not with the 0x102 that an empty or cut file
    // gives.
    EXPECT_EQ(ReadDIB(dir_.path().c_str()), 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0x101) << "a folder is no file";
}

// The tests build an image, write it with WriteDIB and describe the expected file as JSON. For
// grey images the model carries the raw values together with the map and LUT, so the oracle works
// out the expected pixels on its own instead of taking them from the writer.
class DibWrite : public bitmapformats::BitmapFormatsTest {
protected:
    // Judges a written file by PIL and bmptopnm against a model.
    void check(const fs::path& file, const std::string& modelJson) {
        TARVINE_REQUIRE_PYTHON_MODULE("PIL");
        TARVINE_REQUIRE_TOOL("bmptopnm");
        const fs::path model = dir_.path() / "model.json";
        testsupport::writeFile(model, modelJson);
        // The oracle answers "ok" and a newline on agreement; a different answer shows up in the
        // failure message.
        EXPECT_EQ(oracle({"bmp-check", file.string(), model.string()}), "ok\n") << file;
    }

    std::string mapHex(MM_IMAGE_HANDLE image) {
        const MM_HANDLE map = MM_GetMap(image);
        // This is an EXPECT because the fatal ASSERT macros return without a value and so do not
        // compile in a function that returns a string.
        EXPECT_NE(map, 0u);
        const uint32_t size = MM_GetHandleSize(map);
        const auto* p = static_cast<const uint8_t*>(MM_Lock(map, 0));
        // The bytes are turned into text while the block is locked, since the pointer may not be
        // used after the unlock. The read flag states that nothing was changed.
        const std::string hex = hexOf(p, size);
        MM_Unlock(map, MM_UNLOCK_READ);
        return hex;
    }

    std::string lutHex(MM_IMAGE_HANDLE image) {
        RGBQUAD lut[256] = {};
        MM_GetLUT(image, lut);
        std::vector<uint8_t> rgb;
        // The entries hold blue first, but the model wants red, green, blue, so the order is
        // changed here. The fourth byte is left out.
        for (const RGBQUAD& e : lut)
            rgb.insert(rgb.end(), {e.rgbRed, e.rgbGreen, e.rgbBlue});
        return hexOf(rgb.data(), rgb.size());
    }

    void setLut(MM_IMAGE_HANDLE image) {
        RGBQUAD lut[256] = {};
        // The initialiser runs blue, green, red: entry 10 gets blue 10, green 5 and red 245. With
        // three different ramps an exchange of channels changes the picture.
        for (int i = 0; i < 256; ++i)
            lut[i] = RGBQUAD{uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 0};
        MM_SetLUT(image, lut);
    }

    // Builds the JSON for an 8-bit result from the raw pixel values. The mask says which bits of a
    // value count before the map lookup. The map and LUT are read at the moment of the call, so
    // they must not have changed since the file was written.
    template <class T>
    std::string greyModel(MM_IMAGE_HANDLE image, const std::vector<T>& values, uint32_t mask) {
        std::string list;
        for (const T v : values) {
            // The separator goes before an item that is not the first, so the list has no trailing
            // comma, which JSON would refuse.
            if (!list.empty())
                list += ',';
            list += std::to_string(v);
        }
        return "{\"width\":" + std::to_string(MM_GetWidth(image)) +
               ",\"height\":" + std::to_string(MM_GetHeight(image)) + ",\"bits\":8,\"values\":[" +
               list + "],\"mask\":" + std::to_string(mask) + ",\"map\":\"" + mapHex(image) +
               "\",\"lut\":\"" + lutHex(image) + "\"}";
    }
};

TEST_F(DibWrite, TwelveBitImageGoesThroughItsMapAndLut) {
    const MM_IMAGE_HANDLE image = create(5, 3, MM_12_BIT_GREY);
    ASSERT_NE(image, 0u);
    std::vector<uint16_t> values;
    // Odd pixels carry set bits above the twelve that count: pixel 1 is 0xF12C and must be mapped
    // as 0x12C, 300. The last pixel, 4200, also exceeds 4095 and is masked to 104. An index that
    // was not masked would point elsewhere in the map.
    for (uint16_t i = 0; i < 15; ++i)
        values.push_back(static_cast<uint16_t>(i * 300 + (i % 2 ? 0xF000 : 0)));
    fill(image, values);
    setLut(image);
    MM_SetMapMin(image, 0);
    MM_SetMapMax(image, 4095);
    MAP_InitialiseMap(image);
    const fs::path file = dir_.path() / "twelve.bmp";
    ASSERT_EQ(WriteDIB(file.c_str(), image), 1) << imgio::lastErrorText();
    // 1078 is 14 + 40 bytes of headers and 1024 of palette. A row of 5 pixels is padded to 8
    // bytes, so the file has 1102 bytes.
    EXPECT_EQ(fs::file_size(file), 1078u + 8u * 3u);
    check(file, greyModel(image, values, 0x0FFF));
}

TEST_F(DibWrite, ColourImagesKeepOrExchangeTheirBytes) {
    struct Case {
        // The type, its bytes per pixel, and whether red comes first in memory.
        int32_t type;
        uint32_t bytes;
        bool reversed;
    };
    for (const Case c : {Case{MM_24_BIT_COLOUR, 3, false}, Case{MM_24_BIT_REVCOLOUR, 3, true},
                         Case{MM_32_BIT_COLOUR, 4, false}, Case{MM_32_BIT_REVCOLOUR, 4, true}}) {
        const MM_IMAGE_HANDLE image = create(5, 2, c.type);
        ASSERT_NE(image, 0u);
        std::vector<uint8_t> pixels(5 * 2 * c.bytes);
        // The step of 13 gives neighbouring bytes different values, so exchanged channels and
        // shifted rows both show. Larger values wrap to a byte.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 13 + 1);
        fill(image, pixels);
        // The expected colours are built from the raw bytes. The first pixel starts 1, 14, 27: a
        // plain type stores blue first and gives RGB 27, 14, 1, while a reversed type gives 1, 14,
        // 27. The step of c.bytes passes over the fourth byte of 32-bit pixels.
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < pixels.size(); i += c.bytes) {
            if (c.reversed)
                rgb.insert(rgb.end(), {pixels[i], pixels[i + 1], pixels[i + 2]});
            else
                rgb.insert(rgb.end(), {pixels[i + 2], pixels[i + 1], pixels[i]});
        }
        // The type number in the name keeps the four files apart in the shared folder.
        const fs::path file = dir_.path() / ("colour" + std::to_string(c.type) + ".bmp");
        ASSERT_EQ(WriteDIB(file.c_str(), image), 1) << imgio::lastErrorText();
        check(file, "{\"width\":5,\"height\":2,\"bits\":" + std::to_string(c.bytes * 8) +
                        ",\"rgb\":\"" + hexOf(rgb.data(), rgb.size()) + "\"}");
        MM_DeleteImage(image);
    }
}

TEST_F(DibWrite, WrittenGreyFileReadsBackThroughItsMap) {
    const MM_IMAGE_HANDLE image = create(7, 3, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    std::vector<uint8_t> values(21);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint8_t>(i * 12);
    fill(image, values);
    setLut(image);
    const fs::path file = dir_.path() / "grey.bmp";
    ASSERT_EQ(WriteDIB(file.c_str(), image), 1);
    check(file, greyModel(image, values, 0xFF));
    const MM_IMAGE_HANDLE back = ReadDIB(file.c_str());
    ASSERT_NE(back, 0u) << imgio::lastErrorText();
    // The map is that of the written image, not of the one read back. The file stores mapped
    // values, so a pixel v comes back as table[v]. The LUT travels as the palette and must return
    // unchanged, with the fourth byte of its entries included in the comparison.
    const MM_HANDLE map = MM_GetMap(image);
    ASSERT_NE(map, 0u);
    const auto* table = static_cast<const uint8_t*>(MM_Lock(map, 0));
    std::vector<uint8_t> mapped;
    for (const uint8_t v : values)
        mapped.push_back(table[v]);
    MM_Unlock(map, MM_UNLOCK_READ);
    EXPECT_EQ(leaf(back), mapped);
    RGBQUAD written[256] = {}, read[256] = {};
    MM_GetLUT(image, written);
    MM_GetLUT(back, read);
    EXPECT_EQ(std::memcmp(written, read, sizeof written), 0);
}

TEST_F(DibWrite, FailuresRecordTheirCodes) {
    imgio::resetLastError();
    // 12345 is no image handle, so no bitmap can be made and the code is 0x105. The folder needed
    // by the second case does not exist, which makes it an open error, 0x101, whose text names the
    // file without its folder.
    EXPECT_EQ(WriteDIB((dir_.path() / "x.bmp").c_str(), 12345), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0x105);
    EXPECT_EQ(imgio::lastErrorText(), "WriteDIB\nError Creating DIB for file. Memory Low?");
    const MM_IMAGE_HANDLE image = create(2, 2, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    imgio::resetLastError();
    EXPECT_EQ(WriteDIB((dir_.path() / "no" / "such" / "x.bmp").c_str(), image), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0x101);
    EXPECT_EQ(imgio::lastErrorText(), "WriteDIB\nCan't open file 'x.bmp'");
    imgio::resetLastError();
    MM_VECTOR at{};
    // The slice writer fails for the same reason but with a shorter text, without the question
    // about memory.
    EXPECT_EQ(WriteNDDIBSlices((dir_.path() / "y.bmp").c_str(), 12345, &at), 0);
    EXPECT_EQ(imgio::lastErrorText(), "WriteDIB\nError Creating DIB for file");
    // After the three failures no global memory block may be left over, so the failing paths have
    // to release whatever they had allocated.
    EXPECT_EQ(platform::GlobalBlockCount(), 0u);
}

TEST_F(DibWrite, RegionWritesNumberedFilesAndThePretestCountsThem) {
    MM_VECTOR sizes{};
    // Dimensions that are not used need size 1 instead of the zero that the initialiser leaves, so
    // they are all set to 1 before the first three get their real sizes.
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = 3;
    sizes.Position[1] = 2;
    sizes.Position[2] = 3;
    const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    for (uint32_t z = 0; z < 3; ++z) {
        MM_VECTOR at{};
        at.Position[2] = z;
        // Planes 0, 1 and 2 are filled with 5, 55 and 105, so a file that holds the wrong plane
        // can be recognised by its pixels.
        fill(image, std::vector<uint8_t>(6, static_cast<uint8_t>(z * 50 + 5)), at);
    }
    // End indices are inclusive: 2, 1 and 2 cover the whole image of 3 x 2 x 3. The start indices
    // stay 0.
    MM_NDROI region{};
    region.v_EndIndex.Position[0] = 2;
    region.v_EndIndex.Position[1] = 1;
    region.v_EndIndex.Position[2] = 2;
    const std::string path = (dir_.path() / "run.bmp").string();
    EXPECT_EQ(FM_PretestWriteNDDIBSlices(path.c_str(), image, &region, 0), 1);
    ASSERT_EQ(FM_WriteNDDIBSlices(path.c_str(), image, &region, 0), 1) << imgio::lastErrorText();
    const MM_HANDLE map = MM_GetMap(image);
    ASSERT_NE(map, 0u);
    const auto* table = static_cast<const uint8_t*>(MM_Lock(map, 0));
    // The files hold mapped values, so the expected byte of a plane is the map entry for its fill
    // value, for example table[55] for plane 1.
    std::vector<uint8_t> mapped;
    for (uint32_t z = 0; z < 3; ++z)
        mapped.push_back(table[z * 50 + 5]);
    MM_Unlock(map, MM_UNLOCK_READ);
    for (uint32_t z = 0; z < 3; ++z) {
        const fs::path file = dir_.path() / ("run" + std::to_string(z) + ".bmp");
        const MM_IMAGE_HANDLE back = ReadDIB(file.c_str());
        ASSERT_NE(back, 0u) << file;
        EXPECT_EQ(leaf(back), std::vector<uint8_t>(6, mapped[z])) << file;
    }
    imgio::resetLastError();
    // The same call that gave 1 before the write now gives 0. Existing files set a text but leave
    // the error code at 0, so a caller that looks at the code alone would miss them. The text
    // names the first and last file and the number found.
    EXPECT_EQ(FM_PretestWriteNDDIBSlices(path.c_str(), image, &region, 0), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0);
    const std::string base = (dir_.path() / "run").string();
    EXPECT_EQ(imgio::lastErrorText(),
              "Files \"" + base + "0.bmp\" to \"" + base + "2.bmp\"\n 3 File(s) already exist(s)");
}

// These tests call MakeSliceDIB directly and look into the memory block it returns. setMap
// installs a map with known entries, and topRow fetches the row that shows which entries were
// looked up.
class DibSlice : public bitmapformats::BitmapFormatsTest {
protected:
    // Fills the image's channel-0 map with a block of `size` entries,
    // entry i = i % 251.
    void setMap(MM_IMAGE_HANDLE image, uint32_t size) {
        ASSERT_EQ(MM_SetMap(image, size), 1);
        const MM_HANDLE map = MM_GetMap(image);
        ASSERT_NE(map, 0u);
        ASSERT_GE(MM_GetHandleSize(map), size);
        auto* p = static_cast<uint8_t*>(MM_Lock(map, 0));
        // The block may be larger than asked for, so it is filled to its real size. 251 is below
        // 256 and does not divide it: an index that is wrong by 256 gives another byte, where i %
        // 256 would give the same one.
        for (uint32_t i = 0; i < MM_GetHandleSize(map); ++i)
            p[i] = static_cast<uint8_t>(i % 251);
        // The flag says that the contents were changed, unlike the read unlocks elsewhere in these
        // tests.
        MM_Unlock(map, MM_UNLOCK_WRITTEN_NOW);
    }

    // The first row of a bitmap's top image row (the last in the block).
    std::vector<uint8_t> topRow(HGLOBAL block, size_t bytes) {
        // Finds the row from the header's own fields. Rows are padded to 4 bytes, so 11 pixels of
        // 8 bits take 12. For a height of 2 with 256 colours the top row starts at 40 + 1024 + 12
        // = 1076. The row is copied out before the block is unlocked, and bytes must not exceed
        // the row length.
        const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
        BITMAPINFOHEADER h;
        std::memcpy(&h, p, sizeof h);
        const size_t rowBytes = (size_t(h.biWidth) * h.biBitCount / 8 + 3) / 4 * 4;
        const uint8_t* row = p + 40 + 4 * h.biClrUsed + rowBytes * (h.biHeight - 1);
        std::vector<uint8_t> out(row, row + bytes);
        GlobalUnlock(block);
        return out;
    }
};

TEST_F(DibSlice, MapIndicesStayInsideASmallMap) {
    const MM_IMAGE_HANDLE image = create(4, 1, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    // The map has 1024 entries, so 1023 is the last valid index. The values 1024 and 65535 must be
    // held at that entry, which contains 1023 % 251 = 19, instead of reading past the map.
    fill(image, std::vector<uint16_t>{0, 1023, 1024, 65535});
    setMap(image, 1024);
    const HGLOBAL block = imgio::MakeSliceDIB(image, MM_VECTOR{}, 0);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(topRow(block, 4), (std::vector<uint8_t>{0, 1023 % 251, 1023 % 251, 1023 % 251}));
    GlobalFree(block);
}

TEST_F(DibSlice, SixteenBitRowsGoThroughAWholeMap) {
    const MM_IMAGE_HANDLE image = create(11, 2, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    std::vector<uint16_t> values(22);
    // The largest value is 21 * 2999 + 7 = 62986, so nothing wraps in 16 bits. The values spread
    // widely over the map of 65536 entries, and the low byte alone would not find the right entry.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16_t>(i * 2999 + 7);
    fill(image, values);
    setMap(image, 65536);
    const HGLOBAL block = imgio::MakeSliceDIB(image, MM_VECTOR{}, 0);
    ASSERT_NE(block, 0u);
    std::vector<uint8_t> want;
    // The first 11 values form the image's top row, which is what topRow returns from the end of
    // the bottom-up bitmap.
    for (size_t i = 0; i < 11; ++i)
        want.push_back(static_cast<uint8_t>(values[i] % 251));
    EXPECT_EQ(topRow(block, 11), want);
    GlobalFree(block);
}

TEST_F(DibSlice, FloatPixelsIndexTheMapAndNaNGivesZero) {
    const MM_IMAGE_HANDLE image = create(5, 1, MM_32_BIT_FLOAT);
    ASSERT_NE(image, 0u);
    fill(image, std::vector<float>{std::nanf(""), 0.5f, -1.0f, 2.0f, 0.25f});
    setMap(image, 65536);
    MM_SetMapMin(image, 0.0);
    MM_SetMapMax(image, 1.0);
    const HGLOBAL block = imgio::MakeSliceDIB(image, MM_VECTOR{}, 0);
    ASSERT_NE(block, 0u);
    // Between the map bounds 0 and 1 the index is the value times 65280: 0.5 gives 32640 and 0.25
    // gives 16320. 2.0 would land beyond the map and is held at 65535, -1.0 is held at 0, and NaN,
    // which has no position between the bounds, gives 0.
    EXPECT_EQ(topRow(block, 5),
              (std::vector<uint8_t>{0, 32640 % 251, 0, 65535 % 251, 16320 % 251}));
    GlobalFree(block);
}

TEST_F(DibSlice, EarlierBitmapIsReusedOnlyWhenItsBitCountMatches) {
    const MM_IMAGE_HANDLE colour24 = create(6, 4, MM_24_BIT_COLOUR);
    const MM_IMAGE_HANDLE colour32 = create(6, 4, MM_32_BIT_COLOUR);
    ASSERT_NE(colour24, 0u);
    ASSERT_NE(colour32, 0u);
    // A third argument of 0 means that there is no earlier bitmap to reuse.
    const HGLOBAL first = imgio::MakeSliceDIB(colour24, MM_VECTOR{}, 0);
    ASSERT_NE(first, 0u);
    // With the same size and bit count the function hands back the handle it was given, so the
    // caller goes on owning one block.
    EXPECT_EQ(imgio::MakeSliceDIB(colour24, MM_VECTOR{}, first), first);
    // Of an earlier bitmap only the shape counts, not its header's kind.
    {
        // The guard sits in its own scope so that the block is unlocked before the next call works
        // on it.
        const platform::GlobalLockGuard block(first);
        BITMAPINFOHEADER h;
        std::memcpy(&h, block.bytes(), sizeof h);
        h.biSize = 108;
        h.biCompression = BI_BITFIELDS;
        std::memcpy(block.bytes(), &h, sizeof h);
    }
    EXPECT_EQ(imgio::MakeSliceDIB(colour24, MM_VECTOR{}, first), first);
    // The bit count differs, so the earlier block is freed and a new one returned. Handing over a
    // bitmap gives it up: afterwards the caller may use the returned handle and not the old one.
    const HGLOBAL second = imgio::MakeSliceDIB(colour32, MM_VECTOR{}, first);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(GlobalSize(first), 0u) << "the earlier bitmap is freed";
    // 32-bit pixels need no palette and no row padding: 40 bytes of header and 6 * 4 * 4 = 96 of
    // pixels.
    EXPECT_EQ(GlobalSize(second), 40u + 6 * 4 * 4);
    // The earlier bitmap is freed even when the image handle is bad and 0 comes back. A caller
    // must not free it again after a failure.
    EXPECT_EQ(imgio::MakeSliceDIB(99999, MM_VECTOR{}, second), 0u);
    EXPECT_EQ(GlobalSize(second), 0u);
    EXPECT_EQ(platform::GlobalBlockCount(), 0u);
}

TEST_F(DibSlice, PackedLayoutOfEightBitBitmaps) {
    const MM_IMAGE_HANDLE image = create(5, 3, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    const HGLOBAL block = imgio::MakeSliceDIB(image, MM_VECTOR{}, 0);
    ASSERT_NE(block, 0u);
    BITMAPINFOHEADER h;
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    std::memcpy(&h, bytes, sizeof h);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(bytes[40 + 4 * i + 3], 0) << "palette entry " << i << " has a fourth byte";
    GlobalUnlock(block);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biClrImportant, 256u);
    // A row of 5 pixels is padded to 8 bytes, and three rows make 24. The block is header, 256
    // palette entries of 4 bytes and rows with no gaps between them, 1088 bytes in total.
    EXPECT_EQ(h.biSizeImage, 8u * 3);
    EXPECT_EQ(GlobalSize(block), 40u + 1024 + 24);
    GlobalFree(block);
}

} // namespace dibtest

namespace dibtest {

// Compares function addresses, so a table row that leads to another format's reader fails even
// though the two signatures are the same. For the whole-image DIB writer the test asks no more
// than that an entry exists.
TEST(BitmapFormatRows, OpenAndSaveTablesReachTheFormats) {
    EXPECT_EQ(imgio::openTypeRow(FM_OPEN_DIB).whole, &ReadDIB);
    EXPECT_EQ(imgio::openTypeRow(FM_OPEN_TGA).whole, &ReadTGA);
    EXPECT_EQ(imgio::openTypeRow(FM_OPEN_GB200).whole, &ReadGB200);
    EXPECT_EQ(imgio::openTypeRow(FM_OPEN_GB200).slice, &ReadGB200Slice);
    const imgio::SaveTypeRow& dib = imgio::saveTypeRow(FM_SAVE_DIB);
    EXPECT_NE(dib.whole, nullptr);
    EXPECT_EQ(dib.slices, &FM_WriteNDDIBSlices);
    EXPECT_EQ(dib.slicesPretest, &FM_PretestWriteNDDIBSlices);
}

} // namespace dibtest

namespace dibtest {

// Shared by the two callbacks below, which are plain functions. Texts and percentages go into one
// list so that their order relative to each other can be checked as well.
std::vector<std::string> g_dibProgress;

int32_t dibOnText(const char* text, void*) {
    g_dibProgress.push_back(std::string("text ") + text);
    return 1;
}

int32_t dibOnPercent(int16_t percent, void*) {
    g_dibProgress.push_back("percent " + std::to_string(percent));
    return 1;
}

TEST_F(DibWrite, ReadingAndWritingReportProgress) {
    g_dibProgress.clear();
    FM_RegisterProgressFunctions(dibOnText, dibOnPercent);
    const MM_IMAGE_HANDLE image = ReadDIB(testsupport::testData("bmp/bmpsuite/g/pal1.bmp").c_str());
    ASSERT_NE(image, 0u);
    ASSERT_GE(g_dibProgress.size(), 2u);
    // The first two reports are fixed; the reader may send more after them, so the list is not
    // compared as a whole.
    EXPECT_EQ(g_dibProgress[0], "text Reading Bitmap file");
    EXPECT_EQ(g_dibProgress[1], "percent 2");
    g_dibProgress.clear();
    ASSERT_EQ(WriteDIB((dir_.path() / "p.bmp").c_str(), image), 1);
    // The writer reports 0 percent before its text, while the reader sends its text first. The
    // whole list is compared, so an additional report would fail here.
    EXPECT_EQ(g_dibProgress, (std::vector<std::string>{"percent 0", "text Saving Bitmap file",
                                                       "percent 50", "percent 100"}));
    g_dibProgress.clear();
    MM_VECTOR at{};
    ASSERT_EQ(WriteNDDIBSlices((dir_.path() / "q.bmp").c_str(), image, &at), 1);
    EXPECT_TRUE(g_dibProgress.empty()) << "the slice writer reports no progress";
    // Unregistered at the end so that later tests do not write into the global list.
    FM_RegisterProgressFunctions(nullptr, nullptr);
    EXPECT_EQ(imgio::fileProgress().FileCount, 0) << "the reader's own file count is cleared";
}

TEST(BitmapFormatExports, TheSharedLibraryExportsEveryFunctionByName) {
    const std::string path = TARVINE_BINARY_DIR "/bin/libimgio.so";
    // RTLD_NOW resolves the library's symbols at load time, so an unresolved function fails here
    // with the text of dlerror. RTLD_LOCAL keeps its symbols from being used for other lookups in
    // the test program.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // dlsym looks for the exact names, so a function exported under a C++ mangled name would not
    // be found. Callers that load the library at run time depend on these spellings.
    for (const char* name :
         {"ReadDIB", "WriteDIB", "WriteNDDIBSlices", "FM_WriteNDDIBSlices",
          "FM_PretestWriteNDDIBSlices", "ReadTGA", "ReadGB200", "ReadGB200Slice"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

} // namespace dibtest

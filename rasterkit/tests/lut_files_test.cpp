// LUTs as 16-bit triplets: the image's LUT, the ASCII and raw LUT files,
// colour wedges and a bitmap's colour table.
#include <cstdio>
#include <cstring>

#include "lut_tables.h"
#include "raster_fixture.h"

namespace rastertest {

namespace {

// Checks how tables of 256 colours pass between 16-bit entries, LUT files, wedge bitmaps, DIB
// colour tables and an image's stored LUT. The tests mostly start from the table made here, pass
// it through one call and compare the result as 8-bit values, since the stored forms keep the low
// byte of each colour. Entry i is red i, green 255 - i, blue 7i mod 256, so entry 9 is (9, 246,
// 63) and a swapped channel or shifted index shows up. Python and Pillow read some results back
// independently of the library.
LUT_INT16_RGB sampleLut() {
    LUT_INT16_RGB lut{};
    for (int i = 0; i < 256; ++i)
        lut.Entry[i] = {int16_t(i), int16_t(255 - i), int16_t((i * 7) % 256)};
    return lut;
}

} // namespace

class LutFiles : public ::testing::Test {
protected:
    testsupport::TempDir dir_;
};

// A raw file is a run of byte pairs in the order blue, green, red, and the second byte of a pair
// is the value. Here 01 0A gives blue 0x0A and 02 0B gives green 0x0B.
TEST_F(LutFiles, RawFileOfFourBytesFillsBlueAndGreenOfTheFirstEntry) {
    const auto path = (dir_ / "short.lut").string();
    testsupport::writeFile(path, std::string("\x01\x0A\x02\x0B", 4));
    // The table starts out filled, so the zeros expected below show that entries past the end of
    // the file are cleared rather than left as they were.
    LUT_INT16_RGB lut = sampleLut();
    ASSERT_EQ(READLUTFILE(path.c_str(), &lut), 0);
    EXPECT_EQ(lut.Entry[0].Blue, 0x0A);
    EXPECT_EQ(lut.Entry[0].Green, 0x0B);
    EXPECT_EQ(lut.Entry[0].Red, 0);
    for (int i = 1; i < 256; ++i) {
        EXPECT_EQ(lut.Entry[i].Red, 0) << i;
        EXPECT_EQ(lut.Entry[i].Green, 0) << i;
        EXPECT_EQ(lut.Entry[i].Blue, 0) << i;
    }
}

TEST_F(LutFiles, RawFileIsReadAsBytesEndOfFileMarkAndCrLfIncluded) {
    // Every colour's pair holds 0x1A or CR LF somewhere: a text-mode read
    // would stop at 0x1A or fold CR LF and shift every later colour.
    std::string raw;
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            const char first = (i + c) % 2 ? '\x1A' : '\r';
            // Blue is LF in each entry, so even entries start with CR LF and odd ones with 0x1A
            // LF. Green and red carry the index, which must come back as 0 to 255 although char
            // may be signed.
            const char value = c == 0 ? '\n' : char(i);
            raw += first;
            raw += value;
        }
    }
    const auto path = (dir_ / "raw.lut").string();
    testsupport::writeFile(path, raw);
    LUT_INT16_RGB lut{};
    ASSERT_EQ(READLUTFILE(path.c_str(), &lut), 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(lut.Entry[i].Blue, '\n') << i;
        EXPECT_EQ(lut.Entry[i].Green, i) << i;
        EXPECT_EQ(lut.Entry[i].Red, i) << i;
    }
}

TEST_F(LutFiles, RawFileEndingInsideAPairGivesMinusOne) {
    const auto path = (dir_ / "odd.lut").string();
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // string at once. Blue reads 00 05, green finds 00 and then the end of the file, and red finds
    // no byte and stays 0.
    testsupport::writeFile(path, std::string("\x00\x05\x00", 3));
    LUT_INT16_RGB lut{};
    ASSERT_EQ(READLUTFILE(path.c_str(), &lut), 0);
    EXPECT_EQ(lut.Entry[0].Blue, 5);
    EXPECT_EQ(lut.Entry[0].Green, -1) << "the second byte at the end of the file";
    EXPECT_EQ(lut.Entry[0].Red, 0);
}

TEST_F(LutFiles, SavedFileReadsBackAndParsesInPython) {
    LUT_INT16_RGB lut = sampleLut();
    // 256 + 17 comes back as 17, and the -1 below comes back as 255.
    lut.Entry[3].Red = 256 + 17; // only the low 8 bits are written
    lut.Entry[4].Blue = -1;
    const auto path = (dir_ / "saved.lut").string();
    ASSERT_EQ(SAVELUTFILE(path.c_str(), &lut), 0);
    LUT_INT16_RGB back{};
    ASSERT_EQ(READLUTFILE(path.c_str(), &back), 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(back.Entry[i].Red, uint8_t(lut.Entry[i].Red)) << i;
        EXPECT_EQ(back.Entry[i].Green, uint8_t(lut.Entry[i].Green)) << i;
        EXPECT_EQ(back.Entry[i].Blue, uint8_t(lut.Entry[i].Blue)) << i;
    }

    // The round trip above would also pass if writer and reader shared the same mistake, so Python
    // checks the text itself: three heading words, then 256 groups of index, red, green and blue,
    // 1024 numbers in total.
    TARVINE_REQUIRE_TOOL(testsupport::python());
    const auto r = testsupport::runPython(R"PY(
import sys
words = open(sys.argv[1], 'rb').read().decode('ascii').split()
assert words[:3] == ['ASCII', 'LUT', 'File'], words[:3]
nums = [int(w) for w in words[3:]]
assert len(nums) == 1024, len(nums)
for i in range(256):
    idx, r, g, b = nums[4 * i: 4 * i + 4]
    assert idx == i
    assert (r, g, b) == (i if i != 3 else 17, 255 - i, (i * 7) % 256 if i != 4 else 255), (i, r, g, b)
print('ok')
)PY",
                                          {path});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST_F(LutFiles, UnopenableFilesGiveMinusOne) {
    LUT_INT16_RGB lut = sampleLut();
    // The folder "none" does not exist, so opening fails for writing as well as for reading.
    const auto missing = (dir_ / "none" / "x.lut").string();
    EXPECT_EQ(SAVELUTFILE(missing.c_str(), &lut), -1);
    EXPECT_EQ(READLUTFILE(missing.c_str(), &lut), -1);
    EXPECT_EQ(READLUTFILE(nullptr, &lut), -1);
}

TEST(LutBitmaps, VerticalAndHorizontalWedges) {
    const LUT_INT16_RGB lut = sampleLut();
    struct Case {
        int32_t orientation;
        LONG width, height;
        // Bytes from one grey level to the next. A one-pixel-wide row is padded to 4 bytes, so the
        // vertical wedge has 1024 pixel bytes, while the horizontal one is a single row of 256.
        std::size_t step;
    };
    // The orientation is a 16-bit argument: 0x10001 is 1.
    for (const Case& c :
         {Case{1, 1, 256, 4}, Case{0x10001, 1, 256, 4}, Case{0, 256, 1, 1}, Case{2, 256, 1, 1}}) {
        const HGLOBAL dib = MAKEWEDGE(c.orientation, &lut);
        ASSERT_NE(dib, 0u);
        const auto bytes = blockBytes(dib);
        const BITMAPINFOHEADER h = headerOf(dib);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);
        EXPECT_EQ(h.biBitCount, 8);
        EXPECT_EQ(h.biPlanes, 1);
        // Zero here means the full 256 colours for an 8-bit DIB, which is why 1024 table bytes are
        // still expected.
        EXPECT_EQ(h.biClrUsed, 0u);
        ASSERT_EQ(bytes.size(), 40 + 1024 + 256 * c.step);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(bytes[40 + 1024 + i * c.step], i);
            const uint8_t* q = &bytes[40 + 4 * i];
            EXPECT_EQ(q[0], uint8_t(lut.Entry[i].Blue));
            EXPECT_EQ(q[1], uint8_t(lut.Entry[i].Green));
            EXPECT_EQ(q[2], uint8_t(lut.Entry[i].Red));
            EXPECT_EQ(q[3], 0);
        }
        GlobalFree(dib);
    }
}

TEST(LutBitmaps, WedgesOpenInPillowWithTheLutColours) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    const testsupport::TempDir dir;
    const LUT_INT16_RGB lut = sampleLut();
    for (int32_t orientation : {0, 1}) {
        const HGLOBAL dib = MAKEWEDGE(orientation, &lut);
        ASSERT_NE(dib, 0u);
        // The file header must point past the colour table: 14 + 40 + 1024 puts the pixels at byte
        // 1078.
        testsupport::writeFile(dir / ("wedge" + std::to_string(orientation) + ".bmp"),
                               bmpFile(dib));
        GlobalFree(dib);
    }
    // Indices and colours are checked separately: first the raw pixel values, then their RGB
    // conversion against the same LUT formula rebuilt in numpy.
    const auto r = testsupport::runPython(R"PY(
import sys
import numpy as np
from PIL import Image
d = sys.argv[1]
i = np.arange(256)
lut = np.stack([i, 255 - i, (i * 7) % 256], 1)
for name, shape in (('wedge0', (1, 256)), ('wedge1', (256, 1))):
    img = Image.open(d + '/' + name + '.bmp')
    px = np.asarray(img)
    assert px.shape == shape, px.shape
    # Rows are stored bottom-up: the vertical wedge shows 255 at the top.
    want = i.reshape(shape) if name == 'wedge0' else i[::-1].reshape(shape)
    assert (px == want).all()
    rgb = np.asarray(img.convert('RGB')).reshape(256, 3)
    assert (rgb == lut[want.ravel()]).all()
print('ok')
)PY",
                                          {dir.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(LutBitmaps, WedgeWithoutMemoryIsZero) {
    const LUT_INT16_RGB lut = sampleLut();
    platform::FailGlobalAllocation(0);
    // EXPECT rather than ASSERT, so that the line switching allocation failure off again runs even
    // when this check fails.
    EXPECT_EQ(MAKEWEDGE(0, &lut), 0u);
    platform::FailGlobalAllocation(-1);
}

TEST(LutBitmaps, UpdateDibLutWritesOnlyEightBitDibsWithRoomForTheTable) {
    const LUT_INT16_RGB lut = sampleLut();
    EXPECT_EQ(UPDATEDIBLUT(0, &lut), 0u);

    const HGLOBAL dib = rasterkit::NewDib8(4, 4, 256);
    const uint32_t copy = UPDATEDIBLUT(dib, &lut);
    ASSERT_NE(copy, 0u);
    // The error codes are not zero, so a caller has to compare with both of them before using the
    // result as a handle.
    ASSERT_NE(copy, RASTERKIT_DIB_NOT_LOCKED);
    ASSERT_NE(copy, RASTERKIT_COPY_NOT_LOCKED);
    const auto table = blockBytes(copy);
    ASSERT_EQ(table.size(), 1024u);
    const auto written = blockBytes(dib);
    // The result is a separate block holding the 1024 table bytes just written behind the 40-byte
    // header. The caller frees it.
    EXPECT_TRUE(std::equal(table.begin(), table.end(), written.begin() + 40));
    EXPECT_EQ(table[4 * 9 + 0], uint8_t(lut.Entry[9].Blue));
    EXPECT_EQ(table[4 * 9 + 2], uint8_t(lut.Entry[9].Red));
    GlobalFree(copy);

    // The copy cannot be had: 65534, not -2.
    platform::FailGlobalAllocation(0);
    EXPECT_EQ(UPDATEDIBLUT(dib, &lut), 65534u);
    platform::FailGlobalAllocation(-1);
    GlobalFree(dib);

    // A 24-bit DIB, a short block and a foreign header are not written.
    const HGLOBAL colour = rasterkit::NewDib24(300, 1, false);
    const auto before = blockBytes(colour);
    EXPECT_EQ(UPDATEDIBLUT(colour, &lut), RASTERKIT_DIB_NOT_LOCKED);
    EXPECT_EQ(blockBytes(colour), before);
    GlobalFree(colour);
    // A full table needs 40 + 1024 = 1064 bytes and this block has 1040. The header itself
    // describes an 8-bit DIB, so the block's size is what rules it out.
    std::vector<uint8_t> shortBlock(40 + 1000);
    BITMAPINFOHEADER h{40, 4, 4, 1, 8, 0, 0, 0, 0, 0, 0};
    std::memcpy(shortBlock.data(), &h, sizeof h);
    const HGLOBAL cut = blockOf(shortBlock);
    EXPECT_EQ(UPDATEDIBLUT(cut, &lut), RASTERKIT_DIB_NOT_LOCKED);
    EXPECT_EQ(blockBytes(cut), shortBlock);
    GlobalFree(cut);
    // A freed handle cannot be locked.
    EXPECT_EQ(UPDATEDIBLUT(cut, &lut), RASTERKIT_DIB_NOT_LOCKED);
}

// The base class compares the number of global blocks before and after each test, so a block left
// unfreed fails the test.
class ImageLut : public RasterStoreTest {};

TEST_F(ImageLut, GetAndSetThroughTheStore) {
    const MM_IMAGE_HANDLE image = create(4, 4, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    LUT_INT16_RGB lut = sampleLut();
    lut.Entry[7].Green = 0x1FF; // low 8 bits: 255
    ASSERT_EQ(SETINTLUT(image, &lut), 1);
    // Read through the store's own call first, so that SETINTLUT is checked without relying on
    // GETINTLUT.
    MM_LUT stored{};
    ASSERT_NE(MM_GetLUT(image, stored.Entry), nullptr);
    EXPECT_EQ(stored.Entry[7].rgbGreen, 255);
    EXPECT_EQ(stored.Entry[7].rgbRed, 7);
    LUT_INT16_RGB back{};
    // Success returns the number of entries, 256, and a zero image handle returns 0.
    ASSERT_EQ(GETINTLUT(image, &back), 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(back.Entry[i].Red, uint8_t(lut.Entry[i].Red)) << i;
        EXPECT_EQ(back.Entry[i].Green, uint8_t(lut.Entry[i].Green)) << i;
        EXPECT_EQ(back.Entry[i].Blue, uint8_t(lut.Entry[i].Blue)) << i;
    }
    EXPECT_EQ(GETINTLUT(0, &back), 0);
}

} // namespace rastertest

/*
 * Checks how a 64 x 64 thumbnail is sampled from a plane and how the bitmap blocks for drawing it
 * are laid out. The index rule is tested with fixed numbers. Whole thumbnails are compared byte
 * for byte with the output of a separate Python script that gets the same bitmap rows through
 * files in the test folder. That comparison needs the image to have its display map first, since
 * both sides start from the plane's bitmap.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imagelists/imagelists.h"
#include "platform/dib.h"
#include "platform/global_memory.h"
#include "screenout/screenout.h"
#include "store_fixture.h"
#include "testsupport/testsupport.h"
#include "thumbnail.h"

namespace thumbnail_test {

using namespace imagelists;

TEST(ThumbnailRule, RowsAndColumnsOfA128Plane) {
    const struct {
        int index, row, column;
    } cases[] = {{0, 0, 0}, {1, 0, 2}, {2, 2, 4}, {33, 64, 66}, {63, 124, 126}};
    // Columns are index * 128 / 64, so index 33 reads column 66. Rows lag one index behind and
    // stop at 0: index 33 reads row (33 - 1) * 2 = 64, and indexes 0 and 1 both read row 0.
    for (const auto& c : cases) {
        EXPECT_EQ(SourceRow(c.index, 128), c.row) << c.index;
        EXPECT_EQ(SourceColumn(c.index, 128), c.column) << c.index;
    }
    // 64 rows: the first repeats, the last is dropped.
    EXPECT_EQ(SourceRow(1, 64), 0);
    EXPECT_EQ(SourceRow(63, 64), 62);
}

// A file that cannot be opened gives an empty vector, which the size checks in the tests then
// catch.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Thumbnails : public imageliststest::StoreTest {
protected:
    // The thumbnail the numpy model samples from the plane's bitmap.
    std::vector<uint8_t> Model(MM_IMAGE_HANDLE image) {
        const HGLOBAL dib = DM_UpdateCurrentDIB(image, MM_VECTOR{}, 0);
        // EXPECT is used here because the function returns a value, which rules out ASSERT.
        EXPECT_NE(dib, 0u);
        const auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
        const auto layout = platform::ReadDibLayout(p, GlobalSize(dib));
        EXPECT_TRUE(layout.has_value());
        const auto rows = dir_ / "rows.bin";
        {
            // The inner block closes the file, and so flushes it, before the script is started to
            // read it.
            std::ofstream out(rows, std::ios::binary);
            // Only the pixel rows are written, without header or palette, so the script has to be
            // told the size and stride.
            out.write(reinterpret_cast<const char*>(p + layout->bitsOffset),
                      std::streamsize(layout->imageBytes));
        }
        GlobalUnlock(dib);
        GlobalFree(dib);
        const auto out = dir_ / "thumb.bin";
        // The script's arguments are the rows file, width, height, bytes per pixel (8 / 8 = 1 for
        // grey, 24 / 8 = 3 for colour), stride and output file.
        const std::string command = std::string(testsupport::python()) + " " + TARVINE_SOURCE_DIR +
                                    "/imagelists/tests/thumbnail_oracle.py " + rows.string() + " " +
                                    std::to_string(layout->width) + " " +
                                    std::to_string(layout->height) + " " +
                                    std::to_string(layout->bitCount / 8) + " " +
                                    std::to_string(layout->stride) + " " + out.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadFile(out);
    }
};

TEST_F(Thumbnails, AGreyPlaneIsSampledAsTheModelSays) {
    const MM_IMAGE_HANDLE image = create(128, 128, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    identityMap(image);
    std::vector<uint8_t> plane(128 * 128);
    // The i / 128 term adds 11 for each row: row 0 starts with 0 and row 1 with (4736 + 11) % 251
    // = 229. Sampling the wrong row therefore shows.
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = uint8_t((i * 37 + i / 128 * 11) % 251);
    fill(image, plane);
    ASSERT_EQ(ID_SetThumbNail(image, MM_VECTOR{}), 1);
    std::vector<uint8_t> stored(kColourThumbBytes);
    ASSERT_NE(MM_ReadThumbNail(image, stored.data()), nullptr);
    // The buffer was sized for a colour thumbnail because the read is not bounded. It is cut to
    // the grey size to match the model.
    stored.resize(kGreyThumbBytes);
    const auto model = Model(image);
    ASSERT_EQ(model.size(), kGreyThumbBytes);
    EXPECT_EQ(stored, model);
}

TEST_F(Thumbnails, AColourPlaneRepeatsTheFirstRowAndDropsTheLast) {
    const MM_IMAGE_HANDLE image = create(64, 64, MM_24_BIT_COLOUR);
    ASSERT_NE(image, 0u);
    identityMap(image);
    std::vector<uint8_t> plane(64 * 64 * 3);
    // Row 1 starts at byte 192 with 192 * 13 % 256 = 192 and row 0 starts with 0, so neighbouring
    // rows differ and the equal rows found below come from the sampling.
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = uint8_t((i * 13) % 256);
    fill(image, plane);
    ASSERT_EQ(ID_SetThumbNail(image, MM_VECTOR{}), 1);
    std::vector<uint8_t> stored(kColourThumbBytes);
    ASSERT_NE(MM_ReadThumbNail(image, stored.data()), nullptr);
    const auto model = Model(image);
    ASSERT_EQ(model.size(), kColourThumbBytes);
    EXPECT_EQ(stored, model);
    // Rows 0 and 1 are the same stored row.
    EXPECT_EQ(std::memcmp(stored.data(), stored.data() + 64 * 3, 64 * 3), 0);
}

TEST_F(Thumbnails, NothingIsMadeForNoImage) {
    // Both the zero handle and one that names no image are refused with 0.
    EXPECT_EQ(ID_SetThumbNail(0, MM_VECTOR{}), 0);
    EXPECT_EQ(ID_SetThumbNail(0x7777, MM_VECTOR{}), 0);
}

TEST(DrawingBlocks, HaveTheirHeaderAndSize) {
    for (const bool colour : {false, true}) {
        const HGLOBAL block = NewDrawingBlock(colour);
        ASSERT_NE(block, 0u);
        // A grey block is 40 bytes of header, 256 * 4 of palette and 64 * 64 of pixels, 5160 in
        // all. A colour block has no palette: 40 + 64 * 64 * 3 = 12328.
        EXPECT_EQ(GlobalSize(block), colour ? 12328u : 5160u);
        const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
        EXPECT_EQ(h->biWidth, 64);
        EXPECT_EQ(h->biHeight, 64);
        EXPECT_EQ(h->biBitCount, colour ? 24 : 8);
        EXPECT_EQ(h->biSizeImage, colour ? 12288u : 4096u);
        EXPECT_EQ(h->biClrUsed, colour ? 0u : 256u);
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

} // namespace thumbnail_test

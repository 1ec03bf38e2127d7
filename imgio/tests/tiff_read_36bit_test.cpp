// The 36-bit colour reader: 12-bit RGB files that ImageMagick packs, with
// the calibration tags added by a struct script, against numpy's unpacking
// of the same strips.
#include "last_error.h"
#include "tiff_unpack36.h"

#include "imgio/imgio.h"

#include "platform/msgbox_script.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

namespace tiffread36 {

namespace fs = std::filesystem;

// Each sample is 12 bits, most significant nibble first, so a pixel takes 4.5 bytes and two pixels
// fill nine. Three pixels need 13.5 bytes, which the row length rounds up to 14.
TEST(Tiff36Unpack, GroupsOfNineBytes) {
    EXPECT_EQ(imgio::packed36RowBytes(3), 14u);
    EXPECT_EQ(imgio::packed36RowBytes(2), 9u);
    // The second pixel starts in the middle of a byte: 0x12 0x34 gives blue 0x123 to the first
    // pixel, and the leftover 4 joins 0x56 as red 0x456. The third pixel starts on a byte again at
    // 0xDE, and the last nibble of 0x50 is padding that must not show in any sample.
    const uint8_t row[14] = {0xAB, 0xCD, 0xEF, 0x12, 0x34, 0x56, 0x78,
                             0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x50};
    uint16_t r[3], g[3], b[3];
    imgio::unpack36BitRow(row, 3, r, g, b);
    EXPECT_EQ(r[0], 0xABC);
    EXPECT_EQ(g[0], 0xDEF);
    EXPECT_EQ(b[0], 0x123);
    EXPECT_EQ(r[1], 0x456);
    EXPECT_EQ(g[1], 0x789);
    EXPECT_EQ(b[1], 0xABC);
    EXPECT_EQ(r[2], 0xDEF);
    EXPECT_EQ(g[2], 0x012);
    EXPECT_EQ(b[2], 0x345);
}

class TiffRead36 : public testsupport::DiskStoreTest {
protected:
    // Two 7 x 3 planes of ImageMagick's rose at 12 bits, the first with a
    // z tag; returns numpy's planes by (directory, channel).
    std::map<std::pair<int, char>, std::vector<int>> makeFile(const fs::path& out) {
        const fs::path packed = dir_.path() / "packed.tif";
        // Each parenthesised crop becomes an image of its own, hence a directory of its own.
        // `+repage` drops the crop's offset, which would otherwise stay with the image as its page
        // position.
        const auto made = testsupport::run(
            {"convert", "(", "rose:", "-crop", "7x3+10+10", "+repage", ")", "(", "rose:", "-crop",
             "7x3+30+20", "+repage", ")", "-depth", "12", "-compress", "none", packed.string()});
        // A function that returns a value cannot use ASSERT, so a failed tool is only recorded
        // here and the caller goes on with whatever planes came back.
        EXPECT_EQ(made.exitCode, 0) << made.err;
        // The numbers come back in the reading test as origins 1.5 and -2, resolutions 0.25, 0.5
        // and 2, and the first directory's z of 7000.
        const auto r = testsupport::runPython(
            testsupport::readFile(fs::path(TARVINE_SOURCE_DIR) / "imgio/tests/tiff36_fixture.py"),
            {packed.string(), out.string(), "1.5", "-2", "0.25", "0.5", "2", "7000"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::map<std::pair<int, char>, std::vector<int>> planes;
        std::istringstream in(r.out);
        std::string word;
        int d;
        char c;
        // Each line of output is a word that is skipped, the directory, the channel letter, then
        // that plane's samples up to the line's end.
        while (in >> word >> d >> c) {
            std::string line;
            std::getline(in, line);
            std::istringstream values(line);
            int v;
            while (values >> v)
                planes[{d, c}].push_back(v);
        }
        return planes;
    }
};

TEST_F(TiffRead36, PlanesCalibrationAndStampsAsNumpySees) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    TARVINE_REQUIRE_TOOL("convert");
    const fs::path file = dir_.path() / "rgb36.tif";
    const auto planes = makeFile(file);
    // Two directories of three channels each; a failed script run stops the test here, before
    // `planes.at` could throw.
    ASSERT_EQ(planes.size(), 6u);
    imgio::resetLastError();
    const MM_IMAGE_HANDLE image = ReadTIF(file.c_str());
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    // The colours are not kept as colour pixels: each becomes a 12-bit grey plane along dimension
    // 3, while the directories run along dimension 2.
    EXPECT_EQ(MM_GetImageType(image), MM_12_BIT_GREY);
    EXPECT_EQ(MM_GetSize(image, 0), 7u);
    EXPECT_EQ(MM_GetSize(image, 1), 3u);
    EXPECT_EQ(MM_GetSize(image, 2), 2u);
    EXPECT_EQ(MM_GetSize(image, 3), 3u);
    char text[300];
    EXPECT_STREQ(MM_GetName(image, text), "rgb36.tif");
    EXPECT_STREQ(MM_GetDimName(image, 2, text), "Z");
    EXPECT_STREQ(MM_GetDimName(image, 3, text), "Wavelength");
    EXPECT_STREQ(MM_GetUnits(image, 3, text), "nm");
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 0), 0.25);
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 1), 0.5);
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 2), 2.0);
    EXPECT_DOUBLE_EQ(MM_GetOrigin(image, 0), 1.5);
    EXPECT_DOUBLE_EQ(MM_GetOrigin(image, 1), -2.0);
    MM_GetChannelName(image, 2, text);
    EXPECT_STREQ(text, "Blue");
    for (int d = 0; d < 2; ++d)
        for (int c = 0; c < 3; ++c) {
            const MM_VECTOR at = {{0, 0, uint32_t(d), uint32_t(c)}};
            // 7 x 3 samples, each 12-bit value in two bytes of its own: 21 samples, 42 bytes.
            std::vector<uint16_t> plane(21);
            ASSERT_EQ(MM_ReadBufferFromLeaf(image, at, plane.data(), 42), 1);
            const std::vector<int>& expected = planes.at({d, "RGB"[c]});
            EXPECT_EQ(std::vector<int>(plane.begin(), plane.end()), expected) << d << c;
            MM_STAMP stamp{};
            MM_GetStamp(image, &stamp, at);
            // The first directory has z 7000 (times 0.001), the second
            // none: its index.
            EXPECT_DOUBLE_EQ(stamp.SpatialPosition[0], d == 0 ? 7.0 : 0.001);
            // The stamp's second position carries the channel's wavelength: 650, 550 and 450 for
            // red, green and blue.
            EXPECT_DOUBLE_EQ(stamp.SpatialPosition[1], 650.0 - 100.0 * c);
        }
}

TEST_F(TiffRead36, AShortStripLeavesNoImage) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    TARVINE_REQUIRE_TOOL("convert");
    const fs::path file = dir_.path() / "whole.tif";
    makeFile(file);
    // The first directory's one strip is moved to ten bytes before the end
    // of the file, so it cannot be read in full.
    std::string bytes = testsupport::readFile(file);
    // The directory's offset stands at byte 4 of the header. The fields are copied as they lie, so
    // this relies on the file having the host's byte order.
    uint32_t at;
    std::memcpy(&at, bytes.data() + 4, 4);
    uint16_t count;
    std::memcpy(&count, bytes.data() + at, 2);
    bool moved = false;
    for (uint16_t i = 0; i < count; ++i) {
        // Entries are 12 bytes each after the two-byte count: tag, type, count, then the value at
        // byte 8. With the directory at 8, entry 2 starts at 34 and its value at 42.
        char* e = bytes.data() + at + 2 + 12 * i;
        uint16_t tag;
        std::memcpy(&tag, e, 2);
        // Tag 273 is StripOffsets. With a single strip the entry holds the offset itself; with
        // several it would point to a list of offsets.
        if (tag == 273) {
            // A row of 7 pixels takes 32 bytes, so the strip needs 96 and finds only ten.
            const auto offset = static_cast<uint32_t>(bytes.size() - 10);
            std::memcpy(e + 8, &offset, 4);
            moved = true;
        }
    }
    ASSERT_TRUE(moved);
    testsupport::writeFile(file, bytes);
    imgio::resetLastError();
    // The second directory is still intact, yet the read must give up the whole image rather than
    // keep the planes it could fill.
    EXPECT_EQ(ReadTIF(file.c_str()), 0u);
    EXPECT_EQ(MM_GetImageHandle(0), 0u);
}

// Counts the questions and asks to abort from the second on: after the
// second directory's planes are stored.
int g_tiff36Questions = 0;
// A nonzero answer asks the reader to stop.
int32_t tiff36AbortFromSecond() {
    return ++g_tiff36Questions >= 2;
}

TEST_F(TiffRead36, AbortBeepsAndLeavesNoImage) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    TARVINE_REQUIRE_TOOL("convert");
    const fs::path file = dir_.path() / "rgb36.tif";
    makeFile(file);
    // Set up before the read so that it catches the beep and any message box the abort causes.
    platform::MessageBoxScript script;
    g_tiff36Questions = 0;
    FM_RegisterProgressAbortFunction(tiff36AbortFromSecond);
    const MM_IMAGE_HANDLE image = ReadTIF(file.c_str());
    // The registration outlasts the call, so it is taken back before the checks; otherwise later
    // reads in this process would be aborted too.
    FM_RegisterProgressAbortFunction(nullptr);
    EXPECT_EQ(image, 0u);
    // Exactly two: the reader asks nothing more once it has been told to stop.
    EXPECT_EQ(g_tiff36Questions, 2);
    EXPECT_EQ(script.Beeps().size(), 1u);
    EXPECT_TRUE(script.Shown().empty());
    EXPECT_EQ(MM_GetImageHandle(0), 0u);
}

} // namespace tiffread36

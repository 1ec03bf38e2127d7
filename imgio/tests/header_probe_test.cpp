// The header probe: bitmaps, Micro Voxel and TIFF files (the library's own
// with their stored header, plain ones from the samples), the files it
// declines, and the time text against Python's.
#include "header_probe.h"
#include "last_error.h"
#include "le_bytes.h"

#include "acqmeta/acqmeta.h"
#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace headerprobetest {

namespace fs = std::filesystem;

// Marks an ImageType that the probe has not written; refused files must leave it in place.
constexpr uint32_t kUntouched = 0xEEEE;

// The ten packed names.
std::vector<std::string> names(const FM_IMAGE_HEADER& h) {
    // The names lie back to back, each closed by a zero byte, so the next one starts at length +
    // 1: "x", "y" and an empty third name begin at 0, 2 and 4. All ten terminators must be
    // present, or the scan would run past the names.
    std::vector<std::string> out;
    size_t at = 0;
    for (int i = 0; i < 10; ++i) {
        const std::string name(h.DimNames + at);
        out.push_back(name);
        at += name.size() + 1;
    }
    return out;
}

const std::vector<std::string> kXY = {"x", "y", "", "", "", "", "", "", "", ""};

// Fills the record with a recognisable byte, so that a field the probe leaves alone can be told
// from one it sets to zero.
FM_IMAGE_HEADER freshHeader() {
    FM_IMAGE_HEADER h;
    std::memset(&h, 0x5A, sizeof h);
    h.ImageType = kUntouched;
    return h;
}

// Takes the list by value because it is padded to ten entries with 1: {640, 480} also demands that
// the eight remaining dimensions have size 1.
void expectSizes(const FM_IMAGE_HEADER& h, std::vector<uint32_t> leading) {
    leading.resize(10, 1);
    for (size_t d = 0; d < 10; ++d)
        EXPECT_EQ(h.Size[d], leading[d]) << "dimension " << d;
}

class HeaderProbe : public testsupport::DiskStoreTest {
protected:
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_.path() / name;
        testsupport::writeFile(p, bytes);
        return p;
    }
    static fs::path sample(const std::string& relative) {
        return fs::path(TARVINE_TESTDATA_DIR) / relative;
    }
};

TEST_F(HeaderProbe, Bitmaps) {
    // A core header of 640 x 480 at 24 bits.
    std::string core(14 + 40, '\0');
    put16(core, 0, 0x4D42);
    put32(core, 14, 12);
    put16(core, 18, 640);
    put16(core, 20, 480);
    put16(core, 24, 24);
    // Its first row, as much as a bitmap must hold to be read at all.
    core += std::string(640 * 3, '\0');
    FM_IMAGE_HEADER h = freshHeader();
    ASSERT_EQ(FM_ReadImageHeader(write("core.bmp", core).c_str(), &h), 1);
    EXPECT_EQ(h.ImageType, uint32_t(MM_24_BIT_COLOUR));
    expectSizes(h, {640, 480});
    EXPECT_EQ(names(h), kXY);
    EXPECT_STREQ(h.Description, "");
    EXPECT_STREQ(h.Reserved1, "");
    EXPECT_EQ(h.Reserved2[0], 0);
    EXPECT_EQ(h.Reserved2[1], 0x5A) << "only the first byte of Reserved2 is written";
    EXPECT_EQ(h.FileSize, 54u + 640 * 3);
    // The header alone declares a picture the file does not hold: the
    // reader refuses it, and the probe too.
    FM_IMAGE_HEADER bare = freshHeader();
    // The same 54 header bytes without the row, so the missing pixels are the only difference from
    // the accepted file.
    EXPECT_EQ(FM_ReadImageHeader(write("bare.bmp", core.substr(0, 54)).c_str(), &bare), 0);

    // A result of 0 goes with an untouched type, and then width and height are not compared.
    struct Sample {
        const char* file;
        int32_t result;
        uint32_t type;
        uint32_t width;
        uint32_t height;
    };
    const Sample samples[] = {
        {"pal1.bmp", 1, MM_8_BIT_GREY, 127, 64},
        {"pal8.bmp", 1, MM_8_BIT_GREY, 127, 64},
        {"pal8os2.bmp", 1, MM_8_BIT_GREY, 127, 64},
        // What the reader makes: 24-bit colour, rows counted top-down too.
        {"rgb32.bmp", 1, MM_24_BIT_COLOUR, 127, 64},
        {"pal8topdown.bmp", 1, MM_8_BIT_GREY, 127, 64},
        // A later header version (124 bytes) is not probed.
        {"pal8v5.bmp", 0, kUntouched, 0, 0},
    };
    for (const Sample& s : samples) {
        const fs::path p = sample(std::string("bmp/bmpsuite/g/") + s.file);
        FM_IMAGE_HEADER b = freshHeader();
        EXPECT_EQ(FM_ReadImageHeader(p.c_str(), &b), s.result) << s.file;
        EXPECT_EQ(b.ImageType, s.type) << s.file;
        // The size is filled in for refused files too, so a caller gets it whatever the return
        // value says.
        EXPECT_EQ(b.FileSize, fs::file_size(p)) << s.file;
        if (s.result == 1) {
            EXPECT_EQ(b.Size[0], s.width) << s.file;
            EXPECT_EQ(b.Size[1], s.height) << s.file;
        }
    }
}

TEST_F(HeaderProbe, MicroVoxel) {
    // Builds a 256-byte header followed by 640 bytes of pixels, one row at 16 bits or two at 8.
    // The sizes expected below are stored at offsets 94, 96 and 98, the bits per pixel at 102 and
    // the code of the third axis at 176.
    auto mvx = [](uint8_t axis, int16_t bits) {
        std::string b(256, '\0');
        std::memcpy(b.data(), "stack of cells", 14);
        put16(b, 92, 30000);
        put16(b, 94, 320);
        put16(b, 96, 200);
        put16(b, 98, 12);
        put16(b, 102, uint16_t(bits));
        b[176] = char(axis);
        return b + std::string(320 * 2, '\0');
    };
    struct Case {
        uint8_t axis;
        int16_t bits;
        int32_t result;
        uint32_t type;
        const char* third;
    };
    // The axis code chooses the third dimension's name and the bit depth the image type. The last
    // row has a valid axis but 12 bits, which is refused.
    const Case cases[] = {
        {1, 8, 1, MM_8_BIT_GREY, "Animation"},
        {6, 16, 1, MM_16_BIT_GREY, "t"},
        {0, 16, 1, MM_16_BIT_GREY, "z"},
        {1, 12, 0, kUntouched, nullptr},
    };
    for (const Case& c : cases) {
        FM_IMAGE_HEADER h = freshHeader();
        const fs::path p = write("v.mvx", mvx(c.axis, c.bits));
        EXPECT_EQ(FM_ReadImageHeader(p.c_str(), &h), c.result);
        EXPECT_EQ(h.ImageType, c.type);
        // Besides there being nothing more to compare, a refused case has a null third name, which
        // must not reach the std::string assignment below.
        if (c.result != 1)
            continue;
        expectSizes(h, {320, 200, 12});
        std::vector<std::string> expected = kXY;
        expected[2] = c.third;
        EXPECT_EQ(names(h), expected);
        EXPECT_STREQ(h.Description, "stack of cells");
    }
    // The description is the first 63 bytes, terminated.
    std::string full = mvx(0, 8);
    // 80 bytes run past the 63 that are kept but end before the fields from offset 92 on, so the
    // header stays readable.
    std::memset(full.data(), 'd', 80);
    FM_IMAGE_HEADER h = freshHeader();
    ASSERT_EQ(FM_ReadImageHeader(write("full.mvx", full).c_str(), &h), 1);
    EXPECT_EQ(std::string(h.Description), std::string(63, 'd'));
}

TEST_F(HeaderProbe, TheLibrarysOwnTiffGivesTheStoredLayout) {
    MM_VECTOR s{};
    // All dimensions start at size 1, so the ones not set below stay single.
    for (auto& v : s.Position)
        v = 1;
    s.Position[0] = 40;
    s.Position[1] = 30;
    s.Position[2] = 5;
    s.Position[3] = 3;
    const MM_IMAGE_HANDLE image = create(s, MM_12_BIT_GREY);
    ASSERT_NE(image, 0u);
    ASSERT_EQ(MM_SetDimName(image, 2, "z"), 1);
    ASSERT_EQ(MM_SetDimName(image, 3, "Wavelength"), 1);
    ASSERT_EQ(SP_SetDescription(image, "living cells"), 1);
    const fs::path file = dir_.path() / "own.tif";
    ASSERT_EQ(WriteTIF(file.c_str(), image), 1) << imgio::lastErrorText();

    FM_IMAGE_HEADER h = freshHeader();
    ASSERT_EQ(FM_ReadImageHeader(file.c_str(), &h), 1);
    EXPECT_EQ(h.ImageType, uint32_t(MM_12_BIT_GREY));
    expectSizes(h, {40, 30, 5, 3});
    std::vector<std::string> expected;
    char name[64];
    for (int d = 0; d < 10; ++d) {
        // Cleared for each dimension, so nothing of the preceding name can remain.
        std::memset(name, 0, sizeof name);
        MM_GetDimName(image, d, name);
        // The record keeps at most 15 characters of a name, so the expectation is cut alike.
        // "Wavelength" has 10 and comes through whole.
        expected.push_back(std::string(name).substr(0, 15));
    }
    EXPECT_EQ(names(h), expected);
    EXPECT_EQ(expected[3], "Wavelength");
    // A search from the end limited to position 0 tests for a beginning, so further text after the
    // description is accepted.
    EXPECT_EQ(std::string(h.Description).rfind("living cells", 0), 0u) << h.Description;
    // The image created above takes index 0; a second one would appear at index 1.
    EXPECT_EQ(MM_GetImageHandle(1), 0u) << "no image is made";
}

TEST_F(HeaderProbe, PlainTiffsAndTheFilesItDeclines) {
    struct Case {
        const char* file;
        int32_t result;
        uint32_t type;
    };
    const Case cases[] = {
        {"tiff/libtiff/minisblack-1c-16b.tiff", 1, MM_16_BIT_GREY},
        {"tiff/libtiff/minisblack-1c-8b.tiff", 1, MM_8_BIT_GREY},
        // Three samples of 8 bits: the 24-bit colour image the readers make.
        {"tiff/libtiff/rgb-3c-8b.tiff", 1, MM_24_BIT_COLOUR},
        {"tiff/pillow/10ct_32bit_128.tiff", 1, MM_32_BIT_FLOAT},
        // 12-bit grey samples: the readers refuse them, so no record.
        {"tiff/pillow/12bit.cropped.tif", 0, kUntouched},
        // Not a TIFF the engine opens (BigTIFF), and not a probed format.
        {"tiff/pillow/hopper_bigtiff.tif", 0, kUntouched},
        {"tiff/SOURCES.md", 0, kUntouched},
    };
    for (const Case& c : cases) {
        FM_IMAGE_HEADER h = freshHeader();
        imgio::resetLastError();
        const fs::path p = sample(c.file);
        EXPECT_EQ(FM_ReadImageHeader(p.c_str(), &h), c.result) << c.file;
        EXPECT_EQ(h.ImageType, c.type) << c.file;
        // Holds for the declined files as well: the size does not depend on the format being
        // recognised.
        EXPECT_EQ(h.FileSize, fs::file_size(p)) << c.file;
        if (c.result == 1) {
            EXPECT_EQ(names(h), kXY) << c.file;
            EXPECT_STREQ(h.Description, "") << c.file;
        }
    }
    // No file: nothing is written.
    FM_IMAGE_HEADER h = freshHeader();
    EXPECT_EQ(FM_ReadImageHeader((dir_.path() / "none.tif").c_str(), &h), 0);
    // The fill byte 0x5A, four times over, shows that the field was not touched.
    EXPECT_EQ(h.FileSize, 0x5A5A5A5Au);
    EXPECT_EQ(FM_ReadImageHeader(nullptr, &h), 0);
}

TEST_F(HeaderProbe, FileTimeIsTheTimeTextOfTheModification) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    const fs::path p = write("t.jpg", "not probed");
    // A date with a one-digit day, so the padding shows.
    const std::string when = "2021-03-07 09:05:04";
    // touch reads the date in local time, and Python's ctime also prints local time, so the test
    // does not depend on the time zone.
    ASSERT_EQ(testsupport::run({"touch", "-d", when, p.string()}).exitCode, 0);
    FM_IMAGE_HEADER h = freshHeader();
    // The probe declines the content, yet the time and the size checked below are filled in.
    EXPECT_EQ(FM_ReadImageHeader(p.c_str(), &h), 0);
    // Python's text has no line end, so one is added to match the stored form.
    const auto python = testsupport::runPython(
        "import os, sys, time; sys.stdout.write(time.ctime(os.stat(sys.argv[1]).st_mtime) + '\\n')",
        {p.string()});
    ASSERT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(std::string(h.FileTime), python.out);
    // 24 characters and the newline, as in "Sun Mar  7 09:05:04 2021", where the one-digit day is
    // padded with a blank.
    EXPECT_EQ(std::strlen(h.FileTime), 25u);
    EXPECT_EQ(h.FileTime[24], '\n');
    EXPECT_EQ(h.FileSize, 10u);
}

} // namespace headerprobetest

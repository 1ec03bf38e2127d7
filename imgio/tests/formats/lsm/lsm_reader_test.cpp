// ReadLSM on a Zeiss sample against tifffile, on the malformed files of
// another reader's suite, and on files that a struct script writes (LZW
// strips from libtiff) and tifffile checks first.
#include "file_progress.h"
#include "imgio/imgio.h"
#include "last_error.h"
#include "lsm_layout.h"
#include "lsm_reader.h"
#include "tiff_io.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace lsmreader {

namespace fs = std::filesystem;

// v(x, y, c, z, t) of the fixture script.
uint32_t lsmValue(uint32_t x, uint32_t y, uint32_t c, uint32_t z, uint32_t t, uint32_t mod) {
    // The weights must stay equal to those of the script, or every plane comparison fails. For
    // example x = 1, y = 1, c = 1, z = 0, t = 0 gives 48; mod keeps the value inside the sample
    // range.
    return (5 * x + 3 * y + 40 * c + 17 * z + 29 * t) % mod;
}

fs::path lsmTestData(const std::string& relative) {
    return fs::path(TARVINE_SOURCE_DIR) / "testdata" / "lsm" / relative;
}

class LsmReader : public testsupport::DiskStoreTest {
protected:
    // Runs the fixture script with the mode and the output path, and puts the file in the test's
    // own directory. A failing script is recorded but does not stop the test, so the path returned
    // may name no file.
    fs::path make(const std::string& mode) {
        const fs::path out = dir_.path() / (mode + ".lsm");
        const auto r =
            testsupport::runPython(testsupport::readFile(fs::path(TARVINE_SOURCE_DIR) /
                                                         "imgio/tests/formats/lsm/lsm_fixture.py"),
                                   {mode, out.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return out;
    }

    // Clears the error and the progress state first, so that what a test checks afterwards belongs
    // to this read alone. The file count must be back at 0 whether the read succeeded or not.
    MM_IMAGE_HANDLE read(const fs::path& file) {
        imgio::resetLastError();
        imgio::ClearFileProgress();
        const MM_IMAGE_HANDLE image = imgio::ReadLSM(file.c_str());
        EXPECT_EQ(imgio::fileProgress().FileCount, 0);
        return image;
    }

    // Fixes the order of dimensions used throughout: channel in 2, z in 3, time in 4. Positions 0
    // and 1 stay zero, as a leaf is a whole x-y plane.
    static MM_VECTOR at(uint32_t c, uint32_t z, uint32_t t) {
        MM_VECTOR v{};
        v.Position[2] = c;
        v.Position[3] = z;
        v.Position[4] = t;
        return v;
    }

    // The size is asked of the image, so the same helper serves one-byte and two-byte samples.
    static std::vector<uint8_t> leaf(MM_IMAGE_HANDLE image, MM_VECTOR position) {
        std::vector<uint8_t> bytes(MM_GetLeafSize(image));
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, position, bytes.data(), uint32_t(bytes.size())), 1);
        return bytes;
    }

    // Every plane of the image against the fixture's formula; planes at or
    // past `channelsRead` must be empty.
    static void expectPlanes(MM_IMAGE_HANDLE image, uint32_t mod, uint32_t channelsRead) {
        const uint32_t w = MM_GetSize(image, 0), h = MM_GetSize(image, 1);
        // Bytes per sample follow from the leaf size: a 6 x 4 plane of 48 bytes has 2.
        const uint32_t bytes = MM_GetLeafSize(image) / (w * h);
        for (uint32_t c = 0; c < MM_GetSize(image, 2); ++c)
            for (uint32_t z = 0; z < MM_GetSize(image, 3); ++z)
                for (uint32_t t = 0; t < MM_GetSize(image, 4); ++t) {
                    const auto plane = leaf(image, at(c, z, t));
                    for (uint32_t i = 0; i < w * h; ++i) {
                        uint32_t v = plane[i * bytes];
                        // Two-byte samples lie low byte first, so the second byte is moved up by 8
                        // bits.
                        if (bytes == 2)
                            v |= uint32_t{plane[i * 2 + 1]} << 8;
                        // Index i is split row by row: with a width of 6, i = 7 is x = 1, y = 1.
                        const uint32_t want =
                            c < channelsRead ? lsmValue(i % w, i / w, c, z, t, mod) : 0;
                        // Stops at the first wrong sample instead of reporting each one. It leaves
                        // only this helper; the calling test goes on.
                        ASSERT_EQ(v, want) << "c" << c << " z" << z << " t" << t << " i" << i;
                    }
                }
    }

    // Takes the getter as an argument because MM_GetDimName and MM_GetUnits share one signature.
    // The buffer is zeroed, so a getter that writes nothing yields an empty string.
    static std::string text(char* (*get)(MM_IMAGE_HANDLE, int32_t, char*), MM_IMAGE_HANDLE image,
                            int d) {
        char out[64] = {};
        get(image, d, out);
        return out;
    }

    static MM_STAMP stampAt(MM_IMAGE_HANDLE image, MM_VECTOR position) {
        MM_STAMP s{};
        EXPECT_EQ(MM_GetStamp(image, &s, position), 1);
        return s;
    }
};

TEST_F(LsmReader, ZeissSampleEqualsTifffile) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const fs::path file = lsmTestData("jimpipeline/test.lsm");
    const fs::path pixels = dir_.path() / "pixels.raw";
    // The script writes the pixels as little-endian 16-bit values, the layout the leaf is compared
    // in, and prints width before height. Voxel sizes are scaled by 1e6 from metres to
    // micrometres, and repr keeps enough digits for the doubles to compare equal.
    const auto r = testsupport::runPython(
        "import sys, tifffile\n"
        "t = tifffile.TiffFile(sys.argv[1])\n"
        "a = t.asarray()\n"
        "open(sys.argv[2], 'wb').write(a.astype('<u2').tobytes())\n"
        "m = t.lsm_metadata\n"
        "print(a.shape[1], a.shape[0], repr(m['VoxelSizeX'] * 1e6), repr(m['VoxelSizeY'] * 1e6))\n",
        {file.string(), pixels.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    uint32_t w, h;
    double vx, vy;
    out >> w >> h >> vx >> vy;

    const MM_IMAGE_HANDLE image = read(file);
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetImageType(image), MM_16_BIT_GREY);
    EXPECT_DOUBLE_EQ(MM_GetMapMax(image), 65535.0);
    EXPECT_EQ(MM_GetSize(image, 0), w);
    EXPECT_EQ(MM_GetSize(image, 1), h);
    for (int d = 2; d < 5; ++d)
        EXPECT_EQ(MM_GetSize(image, d), 1u);
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 0), vx);
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 1), vy);
    const auto plane = leaf(image, at(0, 0, 0));
    const std::string want = testsupport::readFile(pixels);
    // Must hold before memcmp, which reads want.size() bytes from both buffers.
    ASSERT_EQ(plane.size(), want.size());
    EXPECT_EQ(std::memcmp(plane.data(), want.data(), want.size()), 0);
}

TEST_F(LsmReader, MalformedFilesFailCleanlyOrGivePartialImages) {
    // Each file as it is (its TIFF mark is broken) and with the mark
    // mended, so the walk meets what follows it.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(lsmTestData("imread-malformed"))) {
        files.push_back(entry.path());
        std::string bytes = testsupport::readFile(entry.path());
        // The length 4 is needed: without it the string would end before the zero byte and the
        // replacement would shorten the file by one byte.
        bytes.replace(0, 4, std::string("II*\0", 4));
        files.push_back(dir_.path() / ("mended-" + entry.path().filename().string()));
        testsupport::writeFile(files.back(), bytes);
    }
    int refused = 0;
    for (const fs::path& file : files) {
        const MM_IMAGE_HANDLE image = read(file);
        if (image == 0) {
            EXPECT_EQ(imgio::lastErrorCode(), 0xB02) << file;
            EXPECT_EQ(imgio::lastErrorText(), "Error loading " + file.string());
            ++refused;
        } else {
            // A partial image is accepted as long as its handle is valid; its pixels are not
            // judged.
            EXPECT_GE(MM_IsValidImageHandle(image), 1) << file;
            MM_DeleteImage(image);
        }
    }
    // A lower bound over both variants of the files. It also fails if the directory is empty and
    // the loop above never ran.
    EXPECT_GE(refused, 14);
}

TEST_F(LsmReader, StackOfChannelsPlanesAndTimes) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const fs::path file = make("stack");
    const MM_IMAGE_HANDLE image = read(file);
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    // In the order x, y, channel, z, time.
    const uint32_t sizes[5] = {6, 4, 2, 5, 3};
    for (int d = 0; d < 5; ++d)
        EXPECT_EQ(MM_GetSize(image, d), sizes[d]) << d;
    EXPECT_EQ(MM_GetImageType(image), MM_8_BIT_GREY);
    EXPECT_DOUBLE_EQ(MM_GetMapMax(image), 255.0);
    EXPECT_EQ(MM_GetChannelDim(image), 2);
    char name[256] = {};
    EXPECT_EQ(std::string(MM_GetName(image, name)), file.string());
    // The names of x and y are left unchecked, hence the null entries.
    const char* names[5] = {nullptr, nullptr, "Wavelength", "z", "Time"};
    const char* units[5] = {"um", "um", "nm", "um", "s"};
    for (int d = 0; d < 5; ++d) {
        if (names[d]) {
            EXPECT_EQ(text(MM_GetDimName, image, d), names[d]);
        }
        EXPECT_EQ(text(MM_GetUnits, image, d), units[d]) << d;
    }
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 0), 0.25);
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 1), 0.3);
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 3), 1.0);
    // Ramps from black to each channel's colour.
    RGBQUAD lut[256];
    ASSERT_NE(MM_GetChannelLUT(image, at(0, 0, 0), lut), nullptr);
    // The ramp stays one below the index at the points checked: entry 255 gives 254 and entry 128
    // gives 127.
    EXPECT_EQ(lut[255].rgbRed, 254);
    EXPECT_EQ(lut[128].rgbRed, 127);
    EXPECT_EQ(lut[255].rgbGreen, 0);
    ASSERT_NE(MM_GetChannelLUT(image, at(1, 0, 0), lut), nullptr);
    EXPECT_EQ(lut[255].rgbGreen, 254);
    EXPECT_EQ(lut[255].rgbRed, 0);
    // "BP 505-530" names channel 1 ("Ch2"), "LP 560" channel 0; the times
    // are counted from the first stamp.
    const double times[3] = {0.0, 0.5, 1.0};
    for (uint32_t t = 0; t < 3; ++t)
        for (uint32_t z = 0; z < 5; ++z) {
            EXPECT_DOUBLE_EQ(stampAt(image, at(0, z, t)).SpatialPosition[0], 560.0);
            // Position 0 of the stamp holds the first number of the filter name, so "BP 505-530"
            // gives 505; position 2 holds the time.
            const MM_STAMP s = stampAt(image, at(1, z, t));
            EXPECT_DOUBLE_EQ(s.SpatialPosition[0], 505.0);
            EXPECT_DOUBLE_EQ(s.SpatialPosition[2], times[t]);
        }
    expectPlanes(image, 256, 2);
}

TEST_F(LsmReader, SampleSizesAndCompression) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_TOOL("tiffcp");
    const struct {
        const char* mode;
        int32_t type;
        double mapMax;
        // One more than mapMax in each case, so 12-bit samples are taken modulo 4096 and may use
        // bits above the low byte.
        uint32_t mod;
        // Planes from this channel on must be all zero; only channels12 expects more than two
        // channels to be read.
        uint32_t channelsRead;
    } cases[] = {
        // Byte counts stated at 60 %: the strips still decode whole.
        {"lzw8", MM_8_BIT_GREY, 255.0, 256, 2},        {"lzw12", MM_12_BIT_GREY, 4095.0, 4096, 2},
        {"bits16", MM_16_BIT_GREY, 65535.0, 65536, 2}, {"channels12", MM_8_BIT_GREY, 255.0, 256, 8},
        {"loop", MM_8_BIT_GREY, 255.0, 256, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const MM_IMAGE_HANDLE image = read(make(c.mode));
        ASSERT_NE(image, 0u) << imgio::lastErrorText();
        EXPECT_EQ(MM_GetImageType(image), c.type);
        EXPECT_DOUBLE_EQ(MM_GetMapMax(image), c.mapMax);
        expectPlanes(image, c.mod, c.channelsRead);
        MM_DeleteImage(image);
    }
}

TEST_F(LsmReader, LineScanReadsThreeChannels) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const MM_IMAGE_HANDLE image = read(make("linescan"));
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetSize(image, 1), 1u);
    EXPECT_EQ(MM_GetSize(image, 2), 4u);
    EXPECT_EQ(MM_GetSize(image, 4), 100u);
    // The image has four channels but only the first three are filled, so the planes of channel 3
    // must be zero.
    expectPlanes(image, 256, 3);
}

TEST_F(LsmReader, RefusedFilesGiveTheLoadCode) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const fs::path bits32 = make("bits32");
    // The same file big-endian: only the mark changes.
    std::string bytes = testsupport::readFile(make("stack"));
    // Turns the mark "II" into "MM" while every number behind it stays little-endian.
    bytes[0] = bytes[1] = 'M';
    const fs::path bigEndian = dir_.path() / "big.lsm";
    testsupport::writeFile(bigEndian, bytes);
    for (const fs::path& file : {bits32, bigEndian, dir_.path() / "absent.lsm"}) {
        // An error recorded before does not stand in the reader's way.
        imgio::recordError(imgio::Err::CantOpenFile, "earlier");
        // The read helper cannot be used here, because it would clear the error recorded just
        // above.
        imgio::ClearFileProgress();
        EXPECT_EQ(imgio::ReadLSM(file.c_str()), 0u) << file;
        EXPECT_EQ(imgio::lastErrorCode(), 0xB02) << file;
        EXPECT_EQ(imgio::lastErrorText(), "Error loading " + file.string());
    }
    // No image may remain after the three refusals.
    EXPECT_EQ(MM_GetImageHandle(0), 0u);
}

// Asks to abort from its third question on: the third directory.
int32_t lsmAbortFromThird() {
    // The count lasts for the whole process and is not set back, so this function serves a single
    // read. Calls 1 and 2 return 0, and call 3 and later return 1.
    static int calls = 0;
    return ++calls >= 3;
}

TEST_F(LsmReader, AbortKeepsThePlanesReadSoFar) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const fs::path file = make("stack");
    FM_RegisterProgressAbortFunction(lsmAbortFromThird);
    const MM_IMAGE_HANDLE image = read(file);
    // Taken out before the first assertion: a failing ASSERT returns at once and would leave the
    // function registered for later tests.
    FM_RegisterProgressAbortFunction(nullptr);
    ASSERT_NE(image, 0u);
    // An abort is not an error: the handle is valid, the code stays 0 and the image keeps its full
    // size.
    EXPECT_EQ(imgio::lastErrorCode(), 0);
    EXPECT_EQ(MM_GetSize(image, 3), 5u);
    EXPECT_EQ(text(MM_GetDimName, image, 2), "Wavelength");
    // The first plane position was read (its thumbnail skipped); the
    // second was not.
    EXPECT_EQ(leaf(image, at(1, 0, 0))[7], lsmValue(1, 1, 1, 0, 0, 256));
    const auto unread = leaf(image, at(0, 1, 0));
    EXPECT_TRUE(std::all_of(unread.begin(), unread.end(), [](uint8_t v) { return v == 0; }));
}

TEST(LsmLzw, HostileCodesEndTheStrip) {
    // 9-bit codes, most significant bit first.
    auto pack = [](std::vector<int> codes) {
        // The bits are rounded up to whole bytes, with two spare zero bytes behind them: four
        // codes take 36 bits, so 5 + 2 = 7 bytes.
        std::vector<uint8_t> out((codes.size() * 9 + 7) / 8 + 2);
        size_t bit = 0;
        for (int c : codes)
            for (int b = 8; b >= 0; --b, ++bit)
                if (c >> b & 1)
                    out[bit / 8] |= uint8_t(0x80 >> (bit % 8));
        return out;
    };
    // Code 256 clears the table, 257 ends the data and 258 is the first free entry. In the last
    // case 1, 2 makes 258 = {1, 2}; code 258 then gives 1, 2 and makes 259 = {2, 1}, which the
    // next code gives.
    const struct {
        std::vector<int> codes;
        std::vector<uint8_t> decoded;
    } cases[] = {
        {{256, 7, 258, 257}, {7, 7, 7}}, // KwKwK: the entry being made
        {{256, 7, 300, 8}, {7}},         // a code past the next free one
        {{258, 7}, {}},                  // a string code before any byte
        {{256, 1, 2, 258, 259, 257}, {1, 2, 1, 2, 2, 1}},
    };
    for (const auto& c : cases) {
        const auto in = pack(c.codes);
        // Longer than any expected result and filled with 0xEE, so a byte that was never written
        // cannot pass for a decoded one.
        std::vector<uint8_t> out(16, 0xEE);
        const size_t n =
            imgio::lsmDecodeLzw(in.data(), in.size(), in.size() * 8, out.data(), out.size());
        ASSERT_EQ(n, c.decoded.size());
        EXPECT_TRUE(std::equal(c.decoded.begin(), c.decoded.end(), out.begin()));
    }
    // Output ends at the plane's end, with the string cut there.
    const auto in = pack({256, 1, 2, 258, 258, 257});
    // Whole, the codes would give 1, 2, 1, 2, 1, 2. With room for three bytes, the first use of
    // 258 is cut after its 1, and the count returned is 3.
    std::vector<uint8_t> out(3);
    EXPECT_EQ(imgio::lsmDecodeLzw(in.data(), in.size(), in.size() * 8, out.data(), 3), 3u);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 1}));
}

} // namespace lsmreader

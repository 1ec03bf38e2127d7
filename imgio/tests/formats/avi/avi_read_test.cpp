// ReadAVI against independent decoders: the sample files against their
// frame-0 PNGs, ffmpeg-made files of every bitmap kind against ffmpeg's
// decode, and the refusals (compressed, aborted, broken).
#include "avi_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>

namespace avitest {

namespace fs = std::filesystem;
using testsupport::run;

// Top-down R, G, B bytes of a plane as the display shows it: grey through
// the LUT, colour from blue, green, red.
std::string planeRgb(MM_IMAGE_HANDLE image, uint32_t frame) {
    const uint32_t w = MM_GetWidth(image), h = MM_GetHeight(image);
    MM_VECTOR at{};
    // Dimension 2 is time, so its index picks the frame.
    at.Position[2] = frame;
    const MM_HANDLE leaf = MM_GetData(image, at);
    // The lock gives the plane's bytes, read below as rows without padding between them: one byte
    // a pixel for grey, three for colour.
    const auto* p = static_cast<const uint8_t*>(MM_Lock(leaf, 0));
    std::array<RGBQUAD, 256> lut{};
    MM_GetLUT(image, lut.data());
    std::string out;
    const bool grey = MM_GetImageType(image) == MM_8_BIT_GREY;
    for (size_t i = 0; i < size_t{w} * h; ++i) {
        if (grey) {
            const RGBQUAD q = lut[p[i]];
            out += {static_cast<char>(q.rgbRed), static_cast<char>(q.rgbGreen),
                    static_cast<char>(q.rgbBlue)};
        } else {
            // Stored order is blue, green, red, so the three bytes are taken backwards to give red
            // first.
            out += {static_cast<char>(p[3 * i + 2]), static_cast<char>(p[3 * i + 1]),
                    static_cast<char>(p[3 * i])};
        }
    }
    MM_Unlock(leaf, MM_UNLOCK_READ);
    return out;
}

std::string dimName(MM_IMAGE_HANDLE image, int dim) {
    // Starting empty means a dimension that gets no name compares as an empty string.
    char name[64] = "";
    MM_GetDimName(image, dim, name);
    return name;
}

TEST_F(AviStore, SampleFilesReadEqualToTheirFirstFramePngs) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    const struct {
        const char* name;
        int32_t type;
    } samples[] = {{"rgb24_bottomup_64x48x5", MM_24_BIT_COLOUR},
                   {"rgb24_topdown_64x48x5", MM_24_BIT_COLOUR},
                   {"pal8_bottomup_64x48x5", MM_8_BIT_GREY},
                   {"gray8pal_bottomup_64x48x5", MM_8_BIT_GREY}};
    for (const auto& s : samples) {
        SCOPED_TRACE(s.name);
        // The movie and its reference picture share this stem, with ".avi" and "_frame0.png"
        // added.
        const std::string base = testsupport::testData("avi/generated-ffmpeg/").string() + s.name;
        const MM_IMAGE_HANDLE im = imgio::ReadAVI((base + ".avi").c_str());
        ASSERT_NE(im, 0u) << errorText();
        EXPECT_EQ(MM_GetImageType(im), s.type);
        EXPECT_EQ(MM_GetWidth(im), 64u);
        EXPECT_EQ(MM_GetHeight(im), 48u);
        EXPECT_EQ(MM_GetSize(im, 2), 5u);
        EXPECT_EQ(dimName(im, 2), "Time");
        // Pillow turns the picture into bare R, G, B bytes from the top row down, 64 * 48 * 3 =
        // 9216 of them, the same layout planeRgb builds. A palette file is thus judged by its
        // displayed colours and not by its indices.
        const auto png = testsupport::runPython(
            "import sys\nfrom PIL import Image\n"
            "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())",
            {base + "_frame0.png"});
        ASSERT_EQ(png.exitCode, 0) << png.err;
        // Comparing inside EXPECT_TRUE keeps thousands of binary bytes out of the failure message.
        EXPECT_TRUE(planeRgb(im, 0) == png.out);
        if (s.type == MM_8_BIT_GREY) {
            EXPECT_EQ(MM_GetMapMin(im), 0.0);
            EXPECT_EQ(MM_GetMapMax(im), 255.0);
        }
        MM_DeleteImage(im);
    }
}

TEST_F(AviStore, AFileReadTwiceGivesTwoImagesOfItsFrames) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    const std::string base =
        testsupport::testData("avi/generated-ffmpeg/rgb24_bottomup_64x48x5").string();
    const MM_IMAGE_HANDLE first = imgio::ReadAVI((base + ".avi").c_str());
    // The first image is still open during the second read, so this also shows that the two
    // handles do not share or disturb their planes.
    const MM_IMAGE_HANDLE second = imgio::ReadAVI((base + ".avi").c_str());
    ASSERT_NE(first, 0u) << errorText();
    ASSERT_NE(second, 0u) << errorText();
    const auto png = testsupport::runPython(
        "import sys\nfrom PIL import Image\n"
        "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())",
        {base + "_frame0.png"});
    ASSERT_EQ(png.exitCode, 0) << png.err;
    EXPECT_TRUE(planeRgb(first, 0) == png.out);
    EXPECT_TRUE(planeRgb(second, 0) == png.out);
    // The reference picture covers frame 0 alone; frames 1 to 4 are checked against the other
    // reading.
    for (uint32_t f = 1; f < 5; ++f)
        EXPECT_TRUE(planeRgb(first, f) == planeRgb(second, f)) << f;
}

TEST_F(AviStore, FfmpegFilesOfEveryBitmapKindReadAsFfmpegDecodesThem) {
    TARVINE_REQUIRE_TOOL("ffmpeg");
    for (const char* fmt : {"pal8", "bgr24", "bgra", "rgb555le"}) {
        SCOPED_TRACE(fmt);
        const std::string file = path(std::string(fmt) + ".avi");
        ASSERT_EQ(run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10",
                       "-frames:v", "40", "-c:v", "rawvideo", "-pix_fmt", fmt, file})
                      .exitCode,
                  0);
        const MM_IMAGE_HANDLE im = imgio::ReadAVI(file.c_str());
        ASSERT_NE(im, 0u) << errorText();
        // Palette files stay 8-bit with their colours in the LUT; the 15-, 24- and 32-bit kinds
        // all become 24-bit colour.
        EXPECT_EQ(MM_GetImageType(im),
                  std::string(fmt) == "pal8" ? MM_8_BIT_GREY : MM_24_BIT_COLOUR);
        ASSERT_EQ(MM_GetSize(im, 2), 40u);
        EXPECT_EQ(dimName(im, 2), "Time");
        const std::string decoded =
            run({"ffmpeg", "-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"})
                .out;
        // Stops here if ffmpeg delivered too little, since the substr calls below count on 40
        // whole frames of 230400 bytes.
        ASSERT_EQ(decoded.size(), size_t{320} * 240 * 3 * 40);
        bool same = true;
        // A step of 13 takes frames 0, 13, 26 and 39, so the first and the last are both among
        // them. The loop ends at the first difference.
        for (uint32_t f = 0; f < 40 && same; f += 13) {
            std::string mine = planeRgb(im, f);
            std::string theirs = decoded.substr(size_t{f} * 320 * 240 * 3, size_t{320} * 240 * 3);
            // 5-5-5 samples are kept in the top five bits of each byte.
            if (std::string(fmt) == "rgb555le")
                for (char& c : theirs)
                    c = static_cast<char>(c & 0xF8);
            same = mine == theirs;
        }
        EXPECT_TRUE(same);
        MM_DeleteImage(im);
    }
}

TEST_F(AviStore, CompressedAbortedAndBrokenFilesAreRefused) {
    TARVINE_REQUIRE_TOOL("ffmpeg");
    const std::string mjpeg = path("m.avi");
    ASSERT_EQ(run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=5",
                   "-frames:v", "2", "-c:v", "mjpeg", mjpeg})
                  .exitCode,
              0);
    EXPECT_EQ(imgio::ReadAVI(mjpeg.c_str()), 0u);
    EXPECT_EQ(errorCode(), 0x901);
    // The wording speaks of writing although this is a read; the test pins the text as it is, with
    // the file name stripped of its folder.
    EXPECT_EQ(errorText(), "ReadAVI\nError Error writing to file.  Error code AVIERR_UNSUPPORTED "
                           "reported for file 'm.avi'");

    // An abort between frames deletes the new image.
    const std::string file = path("a.avi");
    ASSERT_EQ(run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=16x8:rate=5",
                   "-frames:v", "3", "-c:v", "rawvideo", "-pix_fmt", "bgr24", file})
                  .exitCode,
              0);
    // Static, because a lambda passed as a plain function pointer cannot capture a local.
    static int calls;
    calls = 0;
    // The first two calls return 0 and the third returns 1, which stops the read after it has
    // begun.
    FM_RegisterProgressAbortFunction([]() -> int32_t { return ++calls > 2 ? 1 : 0; });
    // Clears the error of the refused mjpeg file, so that the code and text checked next can come
    // only from the abort.
    imgio::resetLastError();
    EXPECT_EQ(imgio::ReadAVI(file.c_str()), 0u);
    EXPECT_EQ(errorCode(), 0x900);
    EXPECT_EQ(errorText(), "ReadAVI\nOpen file 'a.avi' cancelled");
    // The counter is already past its limit, so a callback left in place would also cancel the
    // reads below.
    FM_RegisterProgressAbortFunction(nullptr);

    // The file cut inside its second frame: the frames it holds whole.
    std::string bytes = testsupport::readFile(file);
    const size_t movi = bytes.find("movi");
    ASSERT_NE(movi, std::string::npos);
    // From the start of "movi" the second chunk lies 4 bytes of tag, 8 of chunk header and 16 * 8
    // * 3 = 384 of pixels further on, 396 in total. Rows of 48 bytes need no padding. Cutting 100
    // bytes later leaves the second header and 92 of its 384 pixel bytes.
    const size_t second = movi + 4 + 8 + 16 * 8 * 3;
    testsupport::writeFile(file, bytes.substr(0, second + 100));
    imgio::resetLastError();
    const MM_IMAGE_HANDLE cut = imgio::ReadAVI(file.c_str());
    ASSERT_NE(cut, 0u) << errorText();
    // The incomplete frame is dropped and the read still succeeds, with the time dimension
    // shortened to match.
    EXPECT_EQ(MM_GetSize(cut, 2), 1u);

    imgio::resetLastError();
    EXPECT_EQ(imgio::ReadAVI(path("none.avi").c_str()), 0u);
    EXPECT_EQ(errorText(), "ReadAVI\nError Error writing to file.  Error code AVIERR_FILEOPEN "
                           "reported for file 'none.avi'");
}

TEST_F(AviStore, ReaderTakesOddFramesByTheirOwnHeaders) {
    // 1- and 4-bit frames with a short colour table, and 32-bit frames,
    // written by hand: a 5 x 2 image in one frame each; and 24-bit frames
    // of 4 x 2 whose rows need no padding, bottom-up and top-down.
    struct Case {
        int bits;
        std::vector<uint8_t> rows; // as stored, padded
        uint32_t tableEntries;
        std::vector<uint8_t> expectTop; // first image row, as stored in the plane
        int32_t width = 5;
        int32_t height = 2; // negative: top-down
    };
    // The bytes run 1 to 24, so the two 12-byte rows differ and a wrong row order shows.
    std::vector<uint8_t> rows24(24);
    for (size_t i = 0; i < rows24.size(); ++i)
        rows24[i] = static_cast<uint8_t>(i + 1);
    const std::vector<uint8_t> firstRow24(rows24.begin(), rows24.begin() + 12);
    const std::vector<uint8_t> secondRow24(rows24.begin() + 12, rows24.end());
    // With a positive height the second stored row is the top one. For 1 bit that is 0x50, binary
    // 01010000, giving 0, 1, 0, 1, 0; for 4 bits F0 0F A0 gives 15, 0, 0, 15, 10. The 32-bit row
    // loses its fourth bytes, so 5 pixels leave 15 bytes. The two 24-bit cases share their bytes,
    // and the sign of the height alone decides which row comes first.
    const Case cases[] = {
        {1, {0xA8, 0, 0, 0, 0x50, 0, 0, 0}, 2, {0, 1, 0, 1, 0}},
        {4, {0x12, 0x34, 0x50, 0, 0xF0, 0x0F, 0xA0, 0}, 3, {15, 0, 0, 15, 10}},
        {32, std::vector<uint8_t>(40, 7), 0, std::vector<uint8_t>(15, 7)},
        {24, rows24, 0, secondRow24, 4, 2},
        {24, rows24, 0, firstRow24, 4, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        SCOPED_TRACE(c.height);
        // The height is part of the name because two cases have 24 bits and would otherwise write
        // the same file.
        const std::string file =
            path("odd" + std::to_string(c.bits) + "_" + std::to_string(c.height) + ".avi");
        PAVIFILE f = nullptr;
        ASSERT_EQ(AVIFileOpenA(&f, file.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
        AVISTREAMINFOA info{};
        info.fccType = streamtypeVIDEO;
        info.dwRate = 1;
        info.dwScale = 1;
        PAVISTREAM s = nullptr;
        ASSERT_EQ(AVIFileCreateStreamA(f, &s, &info), AVIERR_OK);
        // The format block is the 40-byte header followed by 4 bytes for each table entry, with no
        // room for entries the case leaves out.
        std::vector<uint8_t> format(40 + c.tableEntries * 4);
        // The zeroed header gives no count of used colours, so for the 4-bit case the block's
        // length is what shows that 3 entries exist and not 16.
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(c.bits);
        std::memcpy(format.data(), &h, 40);
        // Entries are stored blue, green, red, reserved, hence offset 2 for red.
        for (uint32_t k = 0; k < c.tableEntries; ++k)
            format[40 + 4 * k + 2] = static_cast<uint8_t>(100 + k); // red
        // The stream needs its format before the first frame is written.
        ASSERT_EQ(AVIStreamSetFormat(s, 0, format.data(), static_cast<LONG>(format.size())),
                  AVIERR_OK);
        ASSERT_EQ(AVIStreamWrite(s, 0, 1, c.rows.data(), static_cast<LONG>(c.rows.size()),
                                 AVIIF_KEYFRAME, nullptr, nullptr),
                  AVIERR_OK);
        // Stream and file are both released before the read, so that the file is complete on disk
        // when it is opened.
        AVIStreamRelease(s);
        AVIFileRelease(f);

        const MM_IMAGE_HANDLE im = imgio::ReadAVI(file.c_str());
        ASSERT_NE(im, 0u) << errorText();
        MM_VECTOR at{};
        const MM_HANDLE leaf = MM_GetData(im, at);
        const auto* p = static_cast<const uint8_t*>(MM_Lock(leaf, 0));
        // Compares the raw plane bytes, so for the table cases these are indices and the colours
        // are checked separately below.
        EXPECT_EQ(std::vector<uint8_t>(p, p + c.expectTop.size()), c.expectTop);
        MM_Unlock(leaf, MM_UNLOCK_READ);
        if (c.tableEntries) {
            // The table as far as the file holds it; the default LUT after.
            std::array<RGBQUAD, 256> lut{};
            MM_GetLUT(im, lut.data());
            // With 3 entries the last one is index 2, whose red must be 102. Index 200 lies past
            // the table and keeps the grey ramp's value.
            EXPECT_EQ(lut[c.tableEntries - 1].rgbRed, 100 + c.tableEntries - 1);
            EXPECT_EQ(lut[200].rgbRed, 200);
        }
        MM_DeleteImage(im);
    }
}

} // namespace avitest

namespace avitest {

TEST_F(AviStore, TheRoadsWriteAndReadAviByTheirTypes) {
    // Reusing the last options keeps both dialogs away, as no answers are queued in this test.
    FM_SetUseLastSaveOptions(1);
    const MM_IMAGE_HANDLE im = create(sizes({10, 6, 3}), MM_24_BIT_COLOUR);
    ASSERT_NE(im, 0u);
    // The 180 bytes step by 5 and wrap at 256, so neighbouring pixels and channels differ.
    std::vector<uint8_t> plane(10 * 6 * 3);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<uint8_t>(i * 5);
    fill(im, plane);
    FM_FILE_RECORD record{};
    const std::string tif = path("road.tif");
    // The record starts zeroed and one byte is held back, so the name stays terminated even if it
    // is cut.
    std::strncpy(record.FileName, tif.c_str(), sizeof record.FileName - 1);
    // This type decides the format over the name's ending: the path says .tif and the file appears
    // as road.avi.
    record.SaveExt = FM_SAVE_AVI;
    ASSERT_EQ(FM_WriteImage(&record, im), 1) << errorText();
    const std::string avi = path("road.avi");
    ASSERT_TRUE(fs::exists(avi));

    // Only the name is filled in here; no type is given for the read.
    FM_FILE_RECORD open{};
    std::strncpy(open.FileName, avi.c_str(), sizeof open.FileName - 1);
    const MM_IMAGE_HANDLE back = FM_ReadImage(&open);
    ASSERT_NE(back, 0u) << errorText();
    EXPECT_EQ(MM_GetSize(back, 2), 3u);
    EXPECT_EQ(dimName(back, 2), "Time");
    EXPECT_EQ(planeRgb(back, 0), planeRgb(im, 0));
}

} // namespace avitest

// Fenestra files: fixtures of every pixel code, plain and run-length coded,
// written files judged by the independent reader, round trips, refusals
// and the numbered one-plane files.
#include "fixed_formats_support.h"

#include <cmath>

namespace fixedformats {

// Tests ReadFEN and the Fenestra writers from two sides. Fixtures generated from key=value
// settings show what the reader makes of known bytes. Files the library writes go to the oracle,
// which parses them on its own, and single images also go back through ReadFEN, so a mistake
// shared by reader and writer still shows. The last-error state is shared by the calls, so the
// test that provokes several failures resets it in between.
class Fenestra : public FixedFormatsTest {};

TEST_F(Fenestra, ReadsEveryPixelCodeWithCalibrationAndLut) {
    const struct {
        int code;
        int32_t type;
        uint32_t bpp;
        double displayMax;
    } cases[] = {
        {0, MM_8_BIT_BINARY, 1, 255},   {1, MM_8_BIT_GREY, 1, 255},
        {2, MM_16_BIT_GREY, 2, 65280},  {12, MM_12_BIT_GREY, 2, 4095},
        {99, MM_24_BIT_COLOUR, 3, 255}, {102, MM_32_BIT_FLOAT, 4, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The bounds are inclusive: x1=10 to x2=19 gives 19 - 10 + 1 = 10 columns, and y1=0 to
        // y2=4 gives 5 rows. Starting at column 10 shows that the width comes from both bounds,
        // not from x2 alone.
        const std::string file =
            fixture("fen", "code" + std::to_string(c.code) + ".img",
                    {"code=" + std::to_string(c.code), "x1=10", "x2=19", "y1=0", "y2=4"});
        const MM_IMAGE_HANDLE image = ReadFEN(file.c_str());
        ASSERT_NE(image, 0u) << imgio::lastErrorText();
        EXPECT_EQ(FM_GetLastError(), 0);
        EXPECT_EQ(MM_GetImageType(image), c.type);
        EXPECT_EQ(MM_GetWidth(image), 10u);
        EXPECT_EQ(MM_GetHeight(image), 5u);
        // The pixel bytes must arrive unchanged: code 99 at 3 bytes a pixel gives 10 * 5 * 3 = 150
        // bytes.
        EXPECT_EQ(leaf(image), patternBytes(10 * 5 * c.bpp));
        // The range is expected to follow from the pixel type. For 16 bit grey it ends at 65280,
        // not at the largest value 65535. Colour images are left out of this comparison.
        if (c.type != MM_24_BIT_COLOUR) {
            EXPECT_EQ(MM_GetMapMin(image), 0.0);
            EXPECT_EQ(MM_GetMapMax(image), c.displayMax);
        }
        EXPECT_FLOAT_EQ(MM_GetXres(image), 0.5);
        EXPECT_FLOAT_EQ(MM_GetYres(image), 0.25);
        EXPECT_FLOAT_EQ(MM_GetGres(image), 2.0);
        EXPECT_EQ(units(image, 0), "mm");
        EXPECT_EQ(units(image, 1), "mm");
        char gunits[65] = {};
        EXPECT_STREQ(MM_GetGunits(image, gunits), "OD");
        EXPECT_FLOAT_EQ(MM_GetGamma(image), 1.5);
        EXPECT_FLOAT_EQ(MM_GetOffset(image), -3.0);
        RGBQUAD lut[256];
        MM_GetLUT(image, lut);
        // The three channels follow different curves, so swapped channels show. Green wraps at 8
        // bits: entry 100 has red 100, green 300 & 0xFF = 44 and blue 155.
        for (int i : {0, 1, 100, 255}) {
            EXPECT_EQ(lut[i].rgbRed, i);
            EXPECT_EQ(lut[i].rgbGreen, (i * 3) & 0xFF);
            EXPECT_EQ(lut[i].rgbBlue, 255 - i);
        }
        char name[256] = {};
        EXPECT_EQ(std::string(MM_GetName(image, name)), file);
        MM_DeleteImage(image);
    }
}

TEST_F(Fenestra, CodedRowsFillTheirColumnsAndClearTheRest) {
    // The lower bounds are not given here; x2=9 and y2=2 are expected to make 10 columns and 3
    // rows.
    const std::string file =
        fixture("fen", "coded.img", {"magic=1956", "x2=9", "y2=2", "body=example"});
    const MM_IMAGE_HANDLE image = ReadFEN(file.c_str());
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    const std::string plane = leaf(image);
    for (int r = 0; r < 3; ++r) {
        const std::string row = plane.substr(size_t(r) * 10, 10);
        // The braces build the string from single characters, so the zeros count as content; a C
        // string literal would end at the first one. Row 1 must be 0 0 0 11 21 31 31 0 0 0: the
        // codes fill columns 3 to 6, and the columns they skip must read as zero.
        const std::string want = {0, 0, 0, char(10 + r), char(20 + r), char(30 + r), char(30 + r),
                                  0, 0, 0};
        EXPECT_EQ(row, want) << "row " << r;
    }
}

TEST_F(Fenestra, TwelveBitImageRoundTripsThroughTheIndependentReader) {
    const uint32_t w = 64, h = 64;
    const MM_IMAGE_HANDLE image = create(w, h, MM_12_BIT_GREY);
    ASSERT_NE(image, 0u);
    std::vector<uint16_t> values(w * h);
    // With 64 * 64 = 4096 pixels, each 12 bit value from 0 to 4095 occurs exactly once.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16_t>(i % 4096);
    fill(image, values);
    MM_SetXres(image, 0.125);
    MM_SetYres(image, 0.25);
    MM_SetGres(image, 3.0);
    // Only the X units are set, yet after the round trip both axes are expected to carry them.
    MM_SetXunits(image, "microns");
    MM_SetGunits(image, "counts");
    MM_SetGamma(image, 0.75);
    MM_SetOffset(image, 12.0);
    MM_SetMapMin(image, 100);
    MM_SetMapMax(image, 3000);
    RGBQUAD lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = {uint8_t(i / 2), uint8_t(255 - i), uint8_t(i), 0};
    MM_SetLUT(image, lut);
    const std::string file = path("twelve_bits.img");
    ASSERT_EQ(WriteFEN(file.c_str(), image), 1) << imgio::lastErrorText();

    const OracleFile o = oracle("fen", file);
    // A header of 1024 bytes is followed by two bytes a pixel: 1024 + 64 * 64 * 2 = 9216.
    EXPECT_EQ(o.fields.at("size"), std::to_string(1024 + w * h * 2));
    EXPECT_EQ(o.fields.at("magic"), "1955");
    EXPECT_EQ(o.fields.at("width"), "64");
    EXPECT_EQ(o.fields.at("code"), "12");
    // Text is cut to the width of its header field: "microns" and "counts" keep four characters,
    // and the file name, taken without its folder, keeps eight.
    EXPECT_EQ(o.fields.at("units"), "micr");
    EXPECT_EQ(o.fields.at("gunits"), "coun");
    EXPECT_EQ(o.fields.at("name"), "twelve_b");
    EXPECT_EQ(o.fields.at("byte811"), "0");
    EXPECT_EQ(o.fields.at("xres"), "0.125");
    EXPECT_EQ(o.fields.at("gamma"), "0.75");
    EXPECT_EQ(o.fields.at("dmin"), "100.0");
    EXPECT_EQ(o.fields.at("dmax"), "3000.0");
    EXPECT_EQ(o.lut, lutBytes(image));
    ASSERT_EQ(o.planes.size(), 1u);
    EXPECT_EQ(o.planes[0], leaf(image));

    const MM_IMAGE_HANDLE back = ReadFEN(file.c_str());
    ASSERT_NE(back, 0u);
    EXPECT_EQ(MM_GetImageType(back), MM_12_BIT_GREY);
    EXPECT_EQ(leaf(back), leaf(image));
    // The display range 100 to 3000 reached the file, as dmin and dmax show, but the reader does
    // not restore it: the image comes back with the full 12 bit range.
    EXPECT_EQ(MM_GetMapMin(back), 0.0);
    EXPECT_EQ(MM_GetMapMax(back), 4095.0);
    EXPECT_DOUBLE_EQ(MM_GetXres(back), 0.125);
    EXPECT_DOUBLE_EQ(MM_GetYres(back), 0.25);
    EXPECT_DOUBLE_EQ(MM_GetGres(back), 3.0);
    EXPECT_EQ(units(back, 0), "micr");
    EXPECT_EQ(units(back, 1), "micr");
    EXPECT_DOUBLE_EQ(MM_GetGamma(back), 0.75);
    EXPECT_DOUBLE_EQ(MM_GetOffset(back), 12.0);
    EXPECT_EQ(lutBytes(back), lutBytes(image));
}

TEST_F(Fenestra, WritesTheGivenPlaneOfEveryTableType) {
    for (int32_t type :
         {MM_8_BIT_BINARY, MM_8_BIT_GREY, MM_16_BIT_GREY, MM_24_BIT_COLOUR, MM_32_BIT_FLOAT}) {
        SCOPED_TRACE(type);
        const MM_IMAGE_HANDLE image = patterned(sizes({7, 3, 2}), type);
        const std::string file = path("typed.img");
        // The second plane is asked for, so a writer that ignored the position and saved plane 0
        // would fail the comparison.
        MM_VECTOR second = plane(1);
        // Every pass writes to the same path, so from the second type on the writer has to replace
        // an existing file.
        ASSERT_EQ(WriteNDFENSlices(file.c_str(), image, &second), 1);
        const OracleFile o = oracle("fen", file);
        ASSERT_EQ(o.planes.size(), 1u);
        EXPECT_EQ(o.planes[0], leaf(image, plane(1)));
        EXPECT_EQ(o.fields.at("size"), std::to_string(1024 + leaf(image).size()));
        const MM_IMAGE_HANDLE back = ReadFEN(file.c_str());
        ASSERT_NE(back, 0u);
        EXPECT_EQ(MM_GetImageType(back), type);
        EXPECT_EQ(leaf(back), leaf(image, plane(1)));
        MM_DeleteImage(back);
        MM_DeleteImage(image);
    }
}

TEST_F(Fenestra, WriterRefusalsLeaveNoFile) {
    const std::string file = path("refused.img");
    const MM_IMAGE_HANDLE wide = create(4, 4, MM_32_BIT_GREY);
    EXPECT_EQ(WriteFEN(file.c_str(), wide), 0);
    EXPECT_EQ(FM_GetLastError(), 0x203);
    EXPECT_FALSE(fs::exists(file));

    imgio::resetLastError();
    // A file already stands at the path, and the failed write is expected to remove it as well,
    // not to leave the old contents behind.
    testsupport::writeFile(file, "old");
    EXPECT_EQ(WriteFEN(file.c_str(), 0), 0);
    EXPECT_EQ(FM_GetLastError(), 0x207);
    EXPECT_FALSE(fs::exists(file));

    // Without the reset, the code checked below could be the one left by the previous refusal.
    imgio::resetLastError();
    const MM_IMAGE_HANDLE grey = create(4, 4, MM_8_BIT_GREY);
    EXPECT_EQ(WriteFEN(path("no/such/folder/x.img").c_str(), grey), 0);
    EXPECT_EQ(FM_GetLastError(), 0x201);
}

TEST_F(Fenestra, RegionWriterNumbersFilesAndPretestAsksWithSetA) {
    const MM_IMAGE_HANDLE image = patterned(sizes({5, 4, 3}), MM_8_BIT_GREY);
    MM_NDROI region{};
    // The end index is inclusive, so 4, 3, 2 spans the whole 5 x 4 x 3 image; the start stays at
    // zero from the initialisation.
    region.v_EndIndex.Position[0] = 4;
    region.v_EndIndex.Position[1] = 3;
    region.v_EndIndex.Position[2] = 2;
    const std::string file = path("cell.img");
    EXPECT_EQ(FM_PretestWriteNDFENSlices(file.c_str(), image, &region, 0), 1);
    ASSERT_EQ(FM_WriteNDFENSlices(file.c_str(), image, &region, 0), 1);
    for (uint32_t k = 0; k < 3; ++k) {
        // The plane number goes between the name and the extension, counting from 0: cell0.img to
        // cell2.img.
        const OracleFile o = oracle("fen", path("cell" + std::to_string(k) + ".img"));
        ASSERT_EQ(o.planes.size(), 1u);
        EXPECT_EQ(o.planes[0], leaf(image, plane(k)));
    }
    // Now that the files exist, the pretest returns 0 but leaves the error code at 0. The text
    // then holds a question for the user, and the zero code tells this apart from a failure.
    EXPECT_EQ(FM_PretestWriteNDFENSlices(file.c_str(), image, &region, 0), 0);
    EXPECT_EQ(FM_GetLastError(), 0);
    const std::string base = path("cell");
    EXPECT_EQ(imgio::lastErrorText(), "Files \"" + base + "0.img\" to \"" + base +
                                          "2.img\"\n 3 File(s) already exist(s)\nOk to overwrite");
}

} // namespace fixedformats

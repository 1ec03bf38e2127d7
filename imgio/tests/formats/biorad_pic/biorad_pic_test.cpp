// BioRad PIC files: the exported stack and slice readers (lens and
// magnification, the "b" LUT), the open road's reader (signed sizes,
// AXIS notes), the writer judged by the independent reader, and its
// header built from zero.
#include "biorad_pic_file.h"
#include "fixed_formats_support.h"

namespace fixedformats {

// Adds nothing to the shared fixture; the derived class gives these tests a suite name of their
// own.
class BioRadPic : public FixedFormatsTest {};

// At lens 40 the product of resolution and magnification stays at 0.4125: a magnification of
// 0.0825 gives 5.0 here, and the writer test below stores 0.825 for a resolution of 0.5. A change
// to the reader's formula therefore has to be matched in the writer.
TEST_F(BioRadPic, StackReaderCalibratesFromLensAndMagnification) {
    const std::string file = fixture("pic", "a001.pic", {"lens=40", "mag=0.0825"});
    const MM_IMAGE_HANDLE image = ReadPIC(file.c_str());
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetImageType(image), MM_8_BIT_GREY);
    EXPECT_EQ(MM_GetSize(image, 2), 3u);
    EXPECT_NEAR(MM_GetXres(image), 5.0, 1e-5);
    EXPECT_NEAR(MM_GetYres(image), 5.0, 1e-5);
    EXPECT_EQ(units(image, 0), "mu");
    EXPECT_EQ(units(image, 1), "mu");
    EXPECT_DOUBLE_EQ(MM_GetGres(image), 1.0);
    // The fixture holds three planes of 24 bytes one after another, so plane p starts at byte p *
    // 24 of the pattern. Comparing plane by plane shows a wrong plane order as well as wrong
    // bytes.
    const std::string all = patternBytes(3 * 24);
    for (uint32_t p = 0; p < 3; ++p)
        EXPECT_EQ(leaf(image, plane(p)), all.substr(p * 24, 24));
    RGBQUAD lut[256];
    MM_GetLUT(image, lut);
    EXPECT_EQ(lut[1].rgbRed, 1);

    // The first letter of the file name picks the LUT. Here entry 1 becomes red 255 with green and
    // blue left at 1, while entry 2 keeps its ramp value 2; the file read above, whose name starts
    // with "a", kept red 1 in entry 1.
    const MM_IMAGE_HANDLE b = ReadPIC(fixture("pic", "b001.pic").c_str());
    ASSERT_NE(b, 0u);
    MM_GetLUT(b, lut);
    EXPECT_EQ(lut[1].rgbRed, 255);
    EXPECT_EQ(lut[1].rgbGreen, 1);
    EXPECT_EQ(lut[1].rgbBlue, 1);
    EXPECT_EQ(lut[2].rgbRed, 2);

    // A capital B selects the same LUT. With bytes=0 the pixels are 16 bits wide, so a plane takes
    // 48 bytes and plane 2 starts at byte 96.
    const MM_IMAGE_HANDLE wide = ReadPIC(fixture("pic", "B16.pic", {"bytes=0"}).c_str());
    ASSERT_NE(wide, 0u);
    EXPECT_EQ(MM_GetImageType(wide), MM_16_BIT_GREY);
    EXPECT_EQ(MM_GetMapMax(wide), 65535.0);
    EXPECT_EQ(leaf(wide, plane(2)), patternBytes(3 * 48).substr(96, 48));
    MM_GetLUT(wide, lut);
    EXPECT_EQ(lut[1].rgbRed, 255);
}

TEST_F(BioRadPic, SliceReaderTakesThePlaneOfThePosition) {
    const std::string file = fixture("pic", "slices.pic", {"bytes=0"});
    // The position's third index picks the plane: index 2 gives bytes 96 to 143 of the pattern, in
    // an image whose own third size is 1.
    MM_VECTOR at = plane(2);
    const MM_IMAGE_HANDLE image = ReadPICSlice(file.c_str(), &at);
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetSize(image, 2), 1u);
    EXPECT_EQ(leaf(image), patternBytes(3 * 48).substr(96, 48));
    // Index 3 is one past the last of the three planes. The reader does not fail on it: it still
    // returns an image, whose 48 pixel bytes are zero.
    MM_VECTOR beyond = plane(3);
    const MM_IMAGE_HANDLE empty = ReadPICSlice(file.c_str(), &beyond);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(leaf(empty), std::string(48, '\0'));
}

TEST_F(BioRadPic, WriterSetsItsFieldsAndNothingFromAnEarlierFile) {
    // A read of a file with notes and a name comes first: none of it may
    // reach the new file.
    const std::string noted = fixture("pic", "noted.pic", {"notes=20|AXIS_2 001 0.0 0.2 um"});
    // Both readers run first, since either could leave header fields behind for the writer to pick
    // up. The checks for notes 0 and name "-" further down are the ones that would notice.
    ASSERT_NE(ReadPIC(noted.c_str()), 0u);
    ASSERT_NE(imgio::ReadPICFile(noted.c_str()), 0u);

    const MM_IMAGE_HANDLE image = patterned(sizes({7, 5, 3}), MM_16_BIT_GREY);
    MM_SetDimName(image, 2, "z");
    MM_SetXres(image, 0.5);
    const std::string file = path("written.pic");
    ASSERT_EQ(WritePIC(file.c_str(), image), 1);
    EXPECT_EQ(imgio::fileProgress().FileCount, 0);
    const OracleFile o = oracle("pic", file);
    // The size is exact: a 76-byte header and 3 planes of 7 x 5 pixels at 2 bytes, 76 + 210 = 286
    // bytes. Trailing notes would make the file longer.
    EXPECT_EQ(o.fields.at("size"), std::to_string(76 + 3 * 7 * 5 * 2));
    EXPECT_EQ(o.fields.at("nx"), "7");
    EXPECT_EQ(o.fields.at("ny"), "5");
    EXPECT_EQ(o.fields.at("npic"), "3");
    EXPECT_EQ(o.fields.at("ramp1"), "0,255");
    EXPECT_EQ(o.fields.at("ramp2"), "0,255");
    EXPECT_EQ(o.fields.at("bytes"), "0");
    EXPECT_EQ(o.fields.at("fileid"), "12345");
    // The lens is written as 40 and the resolution goes into the magnification: 0.4125 / 0.5 =
    // 0.825. Reading the file back below must turn this into 0.5 again.
    EXPECT_EQ(o.fields.at("lens"), "40");
    EXPECT_NEAR(std::stod(o.fields.at("mag")), 0.825, 1e-6);
    EXPECT_EQ(o.fields.at("f70"), "1.0");
    EXPECT_EQ(o.fields.at("notes"), "0");
    EXPECT_EQ(o.fields.at("name"), "-");
    ASSERT_EQ(o.planes.size(), 3u);
    for (uint32_t p = 0; p < 3; ++p)
        EXPECT_EQ(o.planes[p], leaf(image, plane(p)));

    const MM_IMAGE_HANDLE back = ReadPIC(file.c_str());
    ASSERT_NE(back, 0u);
    EXPECT_NEAR(MM_GetXres(back), 0.5, 1e-6);
    EXPECT_EQ(leaf(back, plane(1)), leaf(image, plane(1)));

    // An image with two sizes given still counts as one picture, and 8-bit pixels set the bytes
    // field to 1, where the 16-bit stack above had 0.
    const MM_IMAGE_HANDLE single = patterned(sizes({4, 4}), MM_8_BIT_GREY);
    ASSERT_EQ(WritePIC(path("single.pic").c_str(), single), 1);
    const OracleFile one = oracle("pic", path("single.pic"));
    EXPECT_EQ(one.fields.at("bytes"), "1");
    EXPECT_EQ(one.fields.at("npic"), "1");
    // A float image is turned down with 0 before a file is left on disk, and the last error code
    // stays 0. A caller has to look at the return value to notice it.
    EXPECT_EQ(WritePIC(path("float.pic").c_str(), create(4, 4, MM_32_BIT_FLOAT)), 0);
    EXPECT_FALSE(fs::exists(path("float.pic")));
    EXPECT_EQ(FM_GetLastError(), 0);
}

TEST_F(BioRadPic, OpenRoadReaderTakesCalibrationFromAxisNotes) {
    // Notes are given as type|text and parted by semicolons. AXIS_2, AXIS_3 and AXIS_4 set
    // dimensions 0, 1 and 2, with the origin before the resolution. The note of type 1 and the one
    // numbered 002 must have no effect, or 7.0 would show up. The last note replaces the first one
    // for dimension 0 and shows that an equals sign and 0x1 in place of 001 are accepted.
    const std::string file = fixture(
        "pic", "noted.pic",
        {"nx=8", "ny=6", "npic=4", "bytes=0",
         "notes=20|AXIS_2 001 0.0 0.2 microns;20|AXIS_3 001 0.0 0.2 microns;"
         "20|AXIS_4 001 10.0 0.5 microns;20|AXIS_9 001 1.0 9.0 microns;"
         "1|AXIS_2 001 0.0 7.0 microns;20|AXIS_3 002 0.0 7.0 microns;20|AXIS_2 = 0x1 3 0.25"});
    const MM_IMAGE_HANDLE image = imgio::ReadPICFile(file.c_str());
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetImageType(image), MM_16_BIT_GREY);
    EXPECT_EQ(MM_GetSize(image, 2), 4u);
    EXPECT_EQ(dimName(image, 2), "z");
    char name[256] = {};
    EXPECT_EQ(std::string(MM_GetName(image, name)), file);
    // These values come from the last note, "= 0x1 3 0.25", and not from the first AXIS_2 note
    // with origin 0.0 and resolution 0.2.
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 0), 0.25);
    EXPECT_DOUBLE_EQ(MM_GetOrigin(image, 0), 3.0);
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 1), 0.2);
    EXPECT_DOUBLE_EQ(MM_GetOrigin(image, 2), 10.0);
    EXPECT_DOUBLE_EQ(MM_GetResolution(image, 2), 0.5);
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(units(image, d), "um");
    // A plane is 8 x 6 pixels of 2 bytes, so 96 bytes.
    const std::string all = patternBytes(4 * 96);
    for (uint32_t p = 0; p < 4; ++p)
        EXPECT_EQ(leaf(image, plane(p)), all.substr(p * 96, 96));

    // With the notes flag 0 the notes are not read.
    const std::string unflagged =
        fixture("pic", "unflagged.pic", {"notesflag=0", "notes=20|AXIS_2 001 0.0 0.2 microns"});
    const MM_IMAGE_HANDLE plain = imgio::ReadPICFile(unflagged.c_str());
    ASSERT_NE(plain, 0u);
    EXPECT_NE(MM_GetResolution(plain, 0), 0.2);
}

TEST_F(BioRadPic, OpenRoadReaderShowsOneFileOfProgress) {
    // The callbacks are plain function pointers, so the lambdas may not capture. Static vectors
    // can be used without a capture, but they outlive the test body and must be cleared before
    // use.
    static std::vector<std::string> texts;
    static std::vector<int> percents;
    texts.clear();
    percents.clear();
    FM_RegisterProgressFunctions(
        [](const char* t, void*) -> int32_t {
            texts.push_back(t);
            return 0;
        },
        [](int16_t p, void*) -> int32_t {
            percents.push_back(p);
            return 0;
        });
    const MM_IMAGE_HANDLE image =
        imgio::ReadPICFile(fixture("pic", "progress.pic", {"npic=2"}).c_str());
    // The callbacks are removed before the first assertion, so a failing ASSERT cannot leave them
    // registered for later tests.
    FM_RegisterProgressFunctions(nullptr, nullptr);
    ASSERT_NE(image, 0u);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Reading .PIC file");
    EXPECT_EQ(texts[1], "Image 1 of 2 in file 1 of 1");
    EXPECT_EQ(texts[2], "Image 2 of 2 in file 1 of 1");
    // The 2 is reported at the start; after that the value follows the planes done, 1 of 2 giving
    // 50 and 2 of 2 giving 100.
    EXPECT_EQ(percents, (std::vector<int>{2, 50, 100}));
    EXPECT_EQ(imgio::fileProgress().FileCount, 0);
}

TEST_F(BioRadPic, RegionWriterReportsItsTitleAndWritesOnePlanePerFile) {
    const MM_IMAGE_HANDLE image = patterned(sizes({3, 2, 2}), MM_8_BIT_GREY);
    // The start indices are zero and the end index is inclusive, so an end of 1 in the third
    // dimension covers planes 0 and 1. The end indices for x and y stay 0, yet the files hold
    // whole planes.
    MM_NDROI region{};
    region.v_EndIndex.Position[2] = 1;
    ASSERT_EQ(FM_PretestWriteNDPICSlices(path("p.pic").c_str(), image, &region, 0), 1);
    ASSERT_EQ(FM_WriteNDPICSlices(path("p.pic").c_str(), image, &region, 0), 1);
    for (uint32_t k = 0; k < 2; ++k) {
        // The plane number goes between the base name and the extension: p.pic becomes p0.pic and
        // p1.pic.
        const OracleFile o = oracle("pic", path(std::string("p") + std::to_string(k) + ".pic"));
        EXPECT_EQ(o.fields.at("npic"), "1");
        ASSERT_EQ(o.planes.size(), 1u);
        EXPECT_EQ(o.planes[0], leaf(image, plane(k)));
    }
    // A region of one plane gets no number, so the pretest looks for p0.pic itself, finds the file
    // written above and returns 0 with a text that names it.
    MM_NDROI one{};
    EXPECT_EQ(FM_PretestWriteNDPICSlices(path("p0.pic").c_str(), image, &one, 0), 0);
    EXPECT_EQ(imgio::lastErrorText(), "File \"" + path("p0.pic") + "\"\nalready exists\n");
}

} // namespace fixedformats

// Regions into one file (WriteNDTIF and LZW) with their dimensions
// compacted and the comment's LUT sections renumbered, and the 8/24-bit
// one-plane files of the whole image.
#include "last_error.h"
#include "tiff_write_region.h"

#include "imgio/imgio.h"
#include "palettefile/palettefile.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tiffwriteregion {

namespace fs = std::filesystem;

// Expects dimensions longer than one to move down to the lowest free slots in their original
// order, with the length-one dimensions following, also in order. In the first case lengths 1, 3,
// 1, 2 at dimensions 2 to 5 give 3, 5, 2, 4. The second case pulls dimension 9 down to slot 3, and
// the last two must leave the order alone.
TEST(TiffCompaction, LongerDimensionsMoveDown) {
    const struct {
        std::array<uint32_t, 10> extents;
        std::array<int, 4> dims;
    } cases[] = {
        {{9, 9, 1, 3, 1, 2, 1, 1, 1, 1}, {3, 5, 2, 4}},
        {{9, 9, 2, 1, 1, 1, 1, 1, 1, 4}, {2, 9, 3, 4}},
        {{9, 9, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 3, 4, 5}},
        {{9, 9, 3, 2, 1, 1, 1, 1, 1, 1}, {2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        const imgio::CompactedDims d = imgio::compactDimensions(c.extents.data());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(d.dims[2 + i], c.dims[i]) << c.extents[2] << c.extents[3] << " at " << i;
        // Ties the two outputs together: a compacted length has to be that of the source dimension
        // named in the same slot, so the first case gives 3, taken from dimension 3.
        EXPECT_EQ(d.extents[2], c.extents[d.dims[2]]);
    }
}

class TiffWriteRegion : public testsupport::DiskStoreTest {
protected:
    // Builds an image whose planes can be told apart by pixels and by stamp, so a misplaced plane
    // shows up in either check. EXPECT is used because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    MM_IMAGE_HANDLE patterned(MM_VECTOR s, int32_t type) {
        const MM_IMAGE_HANDLE image = create(s, type);
        EXPECT_NE(image, 0u);
        const uint32_t planes = MM_CalculateVectorLength(s);
        const size_t bytes = MM_GetLeafSize(image);
        for (uint32_t p = 0; p < planes; ++p) {
            std::vector<uint8_t> plane(bytes);
            // Values wrap at 256. Since 31 is odd, up to 256 planes all start with a different
            // byte; the largest image here has 48.
            for (size_t i = 0; i < bytes; ++i)
                plane[i] = static_cast<uint8_t>(p * 31 + i * 3);
            MM_VECTOR at{};
            MM_CalculateIndexVector(p, &at, &s);
            fill(image, plane, at);
            MM_STAMP stamp{};
            // Encodes both dimension and index in the stamp: index 2 along dimension 3 is stored
            // as 32. A position that stays behind when its dimension moves is therefore
            // recognisable.
            for (int d = 2; d < 10; ++d)
                MM_SetStampPosition(&stamp, d, 10.0 * d + at.Position[d]);
            MM_SetStamp(image, &stamp, at);
        }
        return image;
    }
    static std::string leaf(MM_IMAGE_HANDLE image, MM_VECTOR at) {
        std::string out(MM_GetLeafSize(image), '\0');
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, out.data(), uint32_t(out.size())), 1);
        return out;
    }
};

TEST_F(TiffWriteRegion, CompactedRegionKeepsNamesCalibrationAndStamps) {
    const MM_IMAGE_HANDLE image = patterned(sizes({6, 4, 2, 4, 2, 3}), MM_16_BIT_GREY);
    const char* names[] = {"", "", "z", "Time", "well", "Wavelength"};
    for (int d = 2; d < 6; ++d) {
        MM_SetDimName(image, d, names[d]);
        MM_SetResolution(image, d, 0.5 * d);
    }
    // Both ends are inclusive. Dimensions 2 and 4 are pinned to index 1, while dimension 3 runs
    // from 1 to 3 and dimension 5 from 1 to 2, so the file should hold 3 by 2 planes.
    MM_NDROI region{};
    region.v_EndIndex = MM_VECTOR{{5, 3, 1, 3, 1, 2}};
    region.v_StartIndex = MM_VECTOR{{0, 0, 1, 1, 1, 1}};
    const fs::path file = dir_.path() / "region.tif";
    ASSERT_EQ(WriteNDTIF(file.c_str(), image, &region, 0), 1) << imgio::lastErrorText();
    const MM_IMAGE_HANDLE back = ReadTIF(file.c_str());
    ASSERT_NE(back, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetSize(back, 2), 3u);
    EXPECT_EQ(MM_GetSize(back, 3), 2u);
    EXPECT_EQ(MM_GetSize(back, 4), 1u);
    char name[64];
    EXPECT_STREQ(MM_GetDimName(back, 2, name), "Time");
    EXPECT_STREQ(MM_GetDimName(back, 3, name), "Wavelength");
    // Resolutions were set to half the source dimension number, so 1.5 and 2.5 show that the
    // calibration travelled with source dimensions 3 and 5.
    EXPECT_DOUBLE_EQ(MM_GetResolution(back, 2), 1.5);
    EXPECT_DOUBLE_EQ(MM_GetResolution(back, 3), 2.5);
    for (uint32_t t = 0; t < 3; ++t)
        for (uint32_t w = 0; w < 2; ++w) {
            // Maps a file plane back to its source by adding the region's start: t = 2, w = 1
            // comes from index 3 in dimension 3 and index 2 in dimension 5.
            const MM_VECTOR from = {{0, 0, 1, 1 + t, 1, 1 + w}};
            const MM_VECTOR to = {{0, 0, t, w}};
            EXPECT_TRUE(leaf(back, to) == leaf(image, from)) << t << w;
            MM_STAMP stamp{};
            MM_GetStamp(back, &stamp, to);
            // The stamps keep the source positions, not ones counted from the region's start: t =
            // 0 reads 31, from source dimension 3 at index 1.
            EXPECT_DOUBLE_EQ(MM_GetStampPosition(&stamp, 2), 30.0 + 1 + t);
            EXPECT_DOUBLE_EQ(MM_GetStampPosition(&stamp, 3), 50.0 + 1 + w);
        }
    // Relies on the file written above still being there; the unused name below must pass with the
    // same image and region.
    EXPECT_EQ(PretestWriteNDTIF(file.c_str(), image, &region, 0), 0);
    EXPECT_EQ(imgio::lastErrorText(), "File \"" + file.string() + "\"\nalready exists\n");
    EXPECT_EQ(PretestWriteNDTIF((dir_.path() / "new.tif").c_str(), image, &region, 0), 1);
}

TEST_F(TiffWriteRegion, ChannelsTwoAndThreeBecomeZeroAndOne) {
    const MM_IMAGE_HANDLE image = patterned(sizes({5, 3, 4}), MM_8_BIT_GREY);
    for (int c = 0; c < 4; ++c) {
        LUT_RGB rgb{};
        // Green carries the channel number as 40 times c, and the map's maximum as 200 plus c, so
        // each section can be traced to its source channel after renumbering.
        for (int i = 0; i < 256; ++i)
            rgb.Entry[i] = {uint8_t(i), uint8_t(40 * c), uint8_t(255 - i)};
        ASSERT_EQ(LUT_SetCommentLUT(image, c, &rgb), 1);
        ASSERT_EQ(LUT_SetCommentMAP(image, c, uint32_t(c), 200u + uint32_t(c)), 1);
    }
    // Taken after the comment sections are set, so that any difference found later comes from the
    // write alone.
    RGBQUAD before[256];
    MM_GetLUT(image, before);
    MM_NDROI region{};
    region.v_StartIndex.Position[2] = 2;
    region.v_EndIndex = MM_VECTOR{{4, 2, 3}};
    const fs::path file = dir_.path() / "channels.tif";
    ASSERT_EQ(WriteNDTIF(file.c_str(), image, &region, 2), 1) << imgio::lastErrorText();
    RGBQUAD after[256];
    MM_GetLUT(image, after);
    // The reserved byte is cleared on both sides because memcmp would otherwise compare it along
    // with the colours.
    for (int i = 0; i < 256; ++i)
        before[i].rgbReserved = after[i].rgbReserved = 0;
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << "the image's LUT changed";

    const MM_IMAGE_HANDLE back = ReadTIF(file.c_str());
    ASSERT_NE(back, 0u) << imgio::lastErrorText();
    for (int k = 0; k < 2; ++k) {
        LUT_RGB rgb{};
        ASSERT_EQ(LUT_GetCommentLUT(back, k, &rgb), 1) << k;
        // File channel k is source channel k + 2, so the greens are 80 and 120 and the maxima 202
        // and 203.
        EXPECT_EQ(rgb.Entry[7].Green, 40 * (k + 2)) << k;
        uint32_t min = 0, max = 0;
        ASSERT_EQ(LUT_GetCommentMAP(back, k, &min, &max), 1);
        EXPECT_EQ(max, 202u + uint32_t(k));
    }
    LUT_RGB gone{};
    // The sections must be moved, not copied: nothing may remain under the old numbers 2 and 3.
    EXPECT_EQ(LUT_GetCommentLUT(back, 2, &gone), 0);
    EXPECT_EQ(LUT_GetCommentLUT(back, 3, &gone), 0);
    // The first plane's ColorMap is the region's first channel's LUT.
    RGBQUAD lut[256];
    MM_GetChannelLUT(back, MM_VECTOR{}, lut);
    EXPECT_EQ(lut[7].rgbGreen, 80);
}

// Has libtiff's tiffcp unpack the LZW data, so the check does not depend on this library's own
// reader. The compression tags are read from the original file and the pixels from the unpacked
// copy.
TEST_F(TiffWriteRegion, LzwFilesDecodeWithLibtiff) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_TOOL("tiffcp");
    for (int32_t type : {MM_16_BIT_GREY, MM_32_BIT_FLOAT, MM_24_BIT_COLOUR}) {
        const MM_IMAGE_HANDLE image = patterned(sizes({33, 9, 2}), type);
        MM_NDROI region{};
        region.v_EndIndex = MM_VECTOR{{32, 8, 1}};
        const fs::path file = dir_.path() / ("lzw" + std::to_string(type) + ".tif");
        ASSERT_EQ(WriteNDTIFLZW(file.c_str(), image, &region, 0), 1) << imgio::lastErrorText();
        const fs::path plain = dir_.path() / "plain.tif";
        ASSERT_EQ(
            testsupport::run({"tiffcp", "-c", "none", file.string(), plain.string()}).exitCode, 0);
        // The flush keeps the printed text ahead of the raw bytes, which bypass the text layer.
        // Colour samples are reversed from RGB to the BGR order of the image in memory, and
        // samples are converted to native byte order.
        const auto r = testsupport::runPython(
            "import sys, tifffile\n"
            "t = tifffile.TiffFile(sys.argv[1])\n"
            "print(t.pages[0].compression.value, t.pages[0].predictor)\n"
            "sys.stdout.flush()\n"
            "for p in tifffile.TiffFile(sys.argv[2]).pages:\n"
            "    a = p.asarray()\n"
            "    if a.ndim == 3:\n"
            "        a = a[..., ::-1]\n"
            "    sys.stdout.buffer.write(a.astype(a.dtype.newbyteorder('=')).tobytes())\n",
            {file.string(), plain.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Compression 5 is LZW and predictor 2 is horizontal differencing. The 24-bit colour file
        // is expected without differencing too. Both heads are four characters long, which the
        // substr calls below depend on.
        const std::string expectedHead =
            type == MM_16_BIT_GREY ? "5 2\n" : "5 1\n"; // no differencing of 32-bit samples
        EXPECT_EQ(r.out.substr(0, 4), expectedHead) << type;
        EXPECT_TRUE(r.out.substr(4) == leaf(image, MM_VECTOR{}) + leaf(image, MM_VECTOR{{0, 0, 1}}))
            << "type " << type;
    }
}

TEST_F(TiffWriteRegion, DisplayFilesOfTheWholeImage) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const MM_IMAGE_HANDLE image = patterned(sizes({7, 5, 2}), MM_16_BIT_GREY);
    // The name has to be set before writing, since it becomes part of each plane's file name,
    // followed by a four-digit index.
    MM_SetDimName(image, 2, "z");
    char path[256];
    std::snprintf(path, sizeof path, "%s", (dir_.path() / "run" / "a.tif").c_str());
    ASSERT_EQ(WriteTIF_824bit_singles(path, image), 1) << imgio::lastErrorText();
    for (const char* n : {"a_z0000.tif", "a_z0001.tif"})
        ASSERT_TRUE(fs::exists(dir_.path() / "run" / n)) << n;
    const auto r = testsupport::runPython(
        "import sys, tifffile\n"
        "p = tifffile.TiffFile(sys.argv[1]).pages[0]\n"
        "print(p.bitspersample, int(p.photometric), p.tags[254].value, p.tags[34363].count)\n",
        {(dir_.path() / "run" / "a_z0001.tif").string()});
    // The 16-bit grey source must come out as 8-bit palette colour, which is photometric 3.
    EXPECT_EQ(r.out, "8 3 0 92\n") << r.err;

    ASSERT_EQ(WriteTIF824BIT((dir_.path() / "b.tif").c_str(), image), 1);
    EXPECT_TRUE(fs::exists(dir_.path() / "b_z0001.tif"));
}

} // namespace tiffwriteregion

// Micro Voxel files: axis codes, 8 and 16 bits, colour tables, rows
// bottom-up, one-frame reads, display-byte writes judged by the
// independent reader, region stacks and the numbered stack files.
#include "fixed_formats_support.h"
#include "microvoxel_write.h"

#include "palettefile/palettefile.h"
#include "platform/global_memory.h"
#include "tonecompat/tonecompat.h"

#include <cstring>

namespace fixedformats {

// Checks Micro Voxel files in both directions. For reading, fixture() makes a file from named
// settings and the image that comes back is compared with the byte pattern stored in it. For
// writing, a patterned image goes to disk, oracle() takes the file apart, and its planes are
// compared with what ConvertSliceTo8Bit gives for the same positions. The file keeps rows
// bottom-up and the image top-down, so raw pattern bytes go through flipRows first, while the
// oracle's planes are compared as they come. The last error is shared by the calls, so it is reset
// between refusals.
class MicroVoxel : public FixedFormatsTest {
protected:
    // The plane as the file stores it (rows bottom-up) turned top-down.
    static std::string flipRows(const std::string& stored, size_t rowBytes) {
        std::string out;
        // The division drops a rest shorter than one row, and rowBytes must not be 0. Whole rows
        // are moved, so 16-bit samples keep their byte order: 30 bytes with rowBytes 10 come out
        // as bytes 20 to 29, then 10 to 19, then 0 to 9.
        const size_t rows = stored.size() / rowBytes;
        // The condition compares before it decrements, so the body sees rows - 1 down to 0 and an
        // empty plane skips it. A test of r >= 0 would never be false for an unsigned r.
        for (size_t r = rows; r-- > 0;)
            out += stored.substr(r * rowBytes, rowBytes);
        return out;
    }
    // Gives the expected content of a written frame. The conversion takes a pointer to the
    // position, so the vector is passed by value and callers can hand in a temporary such as
    // plane(f).
    static std::string displayBytes(MM_IMAGE_HANDLE image, MM_VECTOR at) {
        const HGLOBAL block = ConvertSliceTo8Bit(image, &at);
        EXPECT_NE(block, HGLOBAL{});
        const auto* p = static_cast<const char*>(GlobalLock(block));
        // The bytes must be copied before the block is unlocked and freed, as p is no longer valid
        // after that. One byte per pixel without row padding is taken: a 6 x 4 plane gives 24
        // bytes, whatever the sample type of the image.
        std::string out(p, MM_GetWidth(image) * MM_GetHeight(image));
        GlobalUnlock(block);
        GlobalFree(block);
        return out;
    }
};

TEST_F(MicroVoxel, ReadsAxesBitsAndColourTables) {
    // The axis code decides the name of dimension 2 and also which step and unit it gets: code 0
    // gives 2.0 um, codes 1 and 6 give 0.5 seconds. Each code is paired with both sample sizes, so
    // the header fields are seen not to depend on the pixel format.
    const struct {
        int axis, bits, table;
        const char* dim2;
        double zres;
        const char* zunits;
    } cases[] = {
        {0, 8, 0, "z", 2.0, "um"},
        {0, 16, 1, "z", 2.0, "um"},
        {1, 8, 1, "Animation", 0.5, "seconds"},
        {1, 16, 0, "Animation", 0.5, "seconds"},
        {6, 8, 0, "t", 0.5, "seconds"},
        {6, 16, 1, "t", 0.5, "seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.axis) + " " + std::to_string(c.bits) + " " +
                     std::to_string(c.table));
        const std::string file =
            fixture("mvx", "axis.mvx",
                    {"axis=" + std::to_string(c.axis), "bits=" + std::to_string(c.bits),
                     "table=" + std::to_string(c.table), "frames=3"});
        const MM_IMAGE_HANDLE image = ReadMVX(file.c_str());
        ASSERT_NE(image, 0u) << imgio::lastErrorText();
        EXPECT_EQ(MM_GetImageType(image), c.bits == 16 ? MM_16_BIT_GREY : MM_8_BIT_GREY);
        EXPECT_EQ(MM_GetWidth(image), 5u);
        EXPECT_EQ(MM_GetHeight(image), 3u);
        EXPECT_EQ(MM_GetSize(image, 2), 3u);
        EXPECT_EQ(dimName(image, 0), "x");
        EXPECT_EQ(dimName(image, 1), "y");
        EXPECT_EQ(dimName(image, 2), c.dim2);
        EXPECT_DOUBLE_EQ(MM_GetResolution(image, 0), 0.5);
        EXPECT_DOUBLE_EQ(MM_GetResolution(image, 1), 0.75);
        EXPECT_DOUBLE_EQ(MM_GetResolution(image, 2), c.zres);
        EXPECT_EQ(units(image, 0), "um");
        EXPECT_EQ(units(image, 2), c.zunits);
        EXPECT_DOUBLE_EQ(MM_GetGres(image), 1.0);
        EXPECT_EQ(MM_GetMapMin(image), 10.0);
        EXPECT_EQ(MM_GetMapMax(image), 200.0);
        RGBQUAD lut[256];
        MM_GetLUT(image, lut);
        // With a colour table the three channels of entry 3 differ (3, 252, 21), so exchanged
        // channels or a table read in the wrong layout would show. Without one the entry must be
        // the plain grey 3, 3, 3.
        if (c.table) {
            EXPECT_EQ(lut[3].rgbRed, 3);
            EXPECT_EQ(lut[3].rgbGreen, 252);
            EXPECT_EQ(lut[3].rgbBlue, 21);
        } else {
            EXPECT_EQ(lut[3].rgbRed, 3);
            EXPECT_EQ(lut[3].rgbGreen, 3);
            EXPECT_EQ(lut[3].rgbBlue, 3);
        }
        // A frame is 5 x 3 pixels: 15 bytes with 8 bits, 30 with 16. The frames follow each other
        // without gaps, so frame 2 of a 16-bit file is bytes 60 to 89 of the pattern, and each
        // frame is turned on its own with rows of 5 or 10 bytes.
        const size_t frameBytes = 15u * (c.bits / 8);
        const std::string all = patternBytes(frameBytes * 3);
        for (uint32_t f = 0; f < 3; ++f)
            EXPECT_EQ(leaf(image, plane(f)),
                      flipRows(all.substr(f * frameBytes, frameBytes), 5u * (c.bits / 8)))
                << "frame " << f;
        MM_DeleteImage(image);
    }
}

TEST_F(MicroVoxel, SliceReadTakesTheFrameOfThePosition) {
    const std::string file = fixture("mvx", "frames.mvx", {"frames=5", "bits=16"});
    MM_VECTOR at = plane(3);
    // The slice read gives an image with a single plane, so the chosen frame is found at position
    // 0 of the result and not at 3.
    const MM_IMAGE_HANDLE image = ReadMVXSlice(file.c_str(), &at);
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetSize(image, 2), 1u);
    // A 16-bit frame takes 30 bytes, so frame 3 starts at byte 90 of the 150 stored ones; its rows
    // are 10 bytes long.
    EXPECT_EQ(leaf(image), flipRows(patternBytes(30 * 5).substr(3 * 30, 30), 10));

    // A position the file doesn't hold is not a failure: the caller still gets an image of the
    // right plane size, filled with 0. This goes for a frame number past the end (9 of 5) and for
    // a step along a dimension the file has no frames for, even when the frame number itself
    // exists.
    MM_VECTOR beyond = plane(9);
    const MM_IMAGE_HANDLE empty = ReadMVXSlice(file.c_str(), &beyond);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(leaf(empty), std::string(30, '\0'));
    MM_VECTOR other = plane(3);
    other.Position[4] = 1;
    const MM_IMAGE_HANDLE none = ReadMVXSlice(file.c_str(), &other);
    ASSERT_NE(none, 0u);
    EXPECT_EQ(leaf(none), std::string(30, '\0'));
}

TEST_F(MicroVoxel, WritesDisplayBytesBottomUpWithTheAxisOfDimensionTwo) {
    // The step of 2.0 set on dimension 2 has two possible places in the header. For "z" it goes to
    // zres and the interval stays 1.0; for the two time-like names it goes to the interval and
    // zres stays 1.0.
    const struct {
        const char* name;
        const char* axis;
        const char* zres;
        const char* interval;
    } cases[] = {
        {"z", "0", "2.0", "1.0"}, {"t", "6", "1.0", "2.0"}, {"Animation", "1", "1.0", "2.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MM_IMAGE_HANDLE image = patterned(sizes({6, 4, 3}), MM_16_BIT_GREY);
        MM_SetDimName(image, 2, c.name);
        MM_SetResolution(image, 0, 0.25);
        MM_SetResolution(image, 1, 0.5);
        MM_SetResolution(image, 2, 2.0);
        MM_SetMapMin(image, 1000);
        MM_SetMapMax(image, 50000);
        MAP_InitialiseMap(image);
        RGBQUAD lut[256];
        // RGBQUAD begins with blue, so entry i has blue 255 - i, green i / 3 and red i. Three
        // different ramps make a mix-up of channels visible in the written table.
        for (int i = 0; i < 256; ++i)
            lut[i] = {uint8_t(255 - i), uint8_t(i / 3), uint8_t(i), 0};
        MM_SetLUT(image, lut);
        const std::string file = path("written.mvx");
        ASSERT_EQ(WriteMVX(file.c_str(), image), 1) << imgio::lastErrorText();
        const OracleFile o = oracle("mvx", file);
        // Without a "z" dimension only the first plane is written.
        const uint32_t frames = std::string(c.name) == "z" ? 3 : 1;
        // The size is a header of 256 bytes, a table of 3 x 256 bytes and 6 x 4 bytes per frame:
        // 1096 for three frames, 1048 for one. The rounds share a file name, so bytes left over
        // from the longer first file would show up here.
        EXPECT_EQ(o.fields.at("size"), std::to_string(256 + 768 + frames * 24));
        EXPECT_EQ(o.fields.at("magic"), "30000");
        EXPECT_EQ(o.fields.at("frames"), std::to_string(frames));
        EXPECT_EQ(o.fields.at("word100"), "1");
        EXPECT_EQ(o.fields.at("bits"), "8");
        EXPECT_EQ(o.fields.at("f80"), "1.0");
        EXPECT_EQ(o.fields.at("f88"), "1.0");
        EXPECT_EQ(o.fields.at("xres"), "0.25");
        EXPECT_EQ(o.fields.at("yres"), "0.5");
        // The stored range is that of the display bytes, 0 to 255, not the image's map of 1000 to
        // 50000: the map has already been applied to the pixels.
        EXPECT_EQ(o.fields.at("dmin"), "0");
        EXPECT_EQ(o.fields.at("dmax"), "255");
        EXPECT_EQ(o.fields.at("table"), "1");
        EXPECT_EQ(o.fields.at("axis"), c.axis);
        EXPECT_EQ(o.fields.at("zres"), c.zres);
        EXPECT_EQ(o.fields.at("interval"), c.interval);
        EXPECT_EQ(o.fields.at("units"), "-");
        EXPECT_EQ(o.lut, lutBytes(image));
        ASSERT_EQ(o.planes.size(), frames);
        for (uint32_t f = 0; f < frames; ++f)
            EXPECT_EQ(o.planes[f], displayBytes(image, plane(f)));

        // Read back, the orientation is the image's.
        const MM_IMAGE_HANDLE back = ReadMVX(file.c_str());
        ASSERT_NE(back, 0u);
        EXPECT_EQ(MM_GetImageType(back), MM_8_BIT_GREY);
        // The source has 16 bits and the file 8, so the plane read back equals the display bytes
        // of the source and not its leaf.
        EXPECT_EQ(leaf(back, plane(0)), displayBytes(image, plane(0)));
        MM_DeleteImage(back);
        MM_DeleteImage(image);
    }
}

// Every type the writer takes, with widths that end mid-way through the
// row kernel's blocks, a map over part of the range, maps over the whole
// range (worked out by arithmetic rather than looked up), 12-bit samples
// with bits above the twelfth, and an image whose map is only made by the
// writer: the frames are the display bytes ConvertSliceTo8Bit gives.
TEST_F(MicroVoxel, FramesAreTheDisplayBytesOfEveryWritableType) {
    const struct {
        int32_t type;
        uint32_t width, height;
        int32_t mapMin, mapMax; // -1: the image's map is left to the writer
    } cases[] = {
        {MM_8_BIT_BINARY, 13, 7, 0, 255},   {MM_8_BIT_GREY, 13, 7, 20, 200},
        {MM_12_BIT_GREY, 13, 7, 100, 3000}, {MM_16_BIT_GREY, 13, 7, 1000, 50000},
        {MM_16_BIT_GREY, 67, 33, 0, 65535}, {MM_16_BIT_GREY, 9, 5, -1, -1},
        {MM_12_BIT_GREY, 64, 3, -1, -1},    {MM_8_BIT_GREY, 5, 9, -1, -1},
        {MM_12_BIT_GREY, 45, 4, 0, 4095},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.type << " " << c.width << "x" << c.height << " " << c.mapMin);
        const MM_IMAGE_HANDLE image = patterned(sizes({c.width, c.height, 3}), c.type);
        MM_SetDimName(image, 2, "Z");
        // For the cases with -1 no map is set here, and displayBytes is first called after
        // WriteMVX. Keep that order, so that the writer is the first to need the map.
        if (c.mapMin >= 0) {
            MM_SetMapMin(image, c.mapMin);
            MM_SetMapMax(image, c.mapMax);
            MAP_InitialiseMap(image);
        }
        const std::string file = path("types.mvx");
        ASSERT_EQ(WriteMVX(file.c_str(), image), 1) << imgio::lastErrorText();
        const OracleFile o = oracle("mvx", file);
        EXPECT_EQ(o.fields.at("bits"), "8");
        // The dimension is named "Z" in upper case and still counts as the z axis: under another
        // name the file would hold one plane instead of three.
        ASSERT_EQ(o.planes.size(), 3u);
        for (uint32_t f = 0; f < 3; ++f)
            EXPECT_EQ(o.planes[f], displayBytes(image, plane(f))) << f;
        MM_DeleteImage(image);
    }
}

// Frames of 700 kB go to the file two at a time while the next two are
// made: seven of them fill three batches and part of a fourth, and every
// batch buffer is used again. Each frame lands in its own place.
TEST_F(MicroVoxel, FramesOfManyBatchesKeepTheirOrder) {
    const uint32_t frames = 7;
    const MM_IMAGE_HANDLE image = patterned(sizes({700, 1000, frames}), MM_16_BIT_GREY);
    MM_SetDimName(image, 2, "z");
    MM_SetMapMin(image, 0);
    MM_SetMapMax(image, 65535);
    MAP_InitialiseMap(image);
    const std::string file = path("batches.mvx");
    ASSERT_EQ(WriteMVX(file.c_str(), image), 1) << imgio::lastErrorText();
    const OracleFile o = oracle("mvx", file);
    // A display frame is 700 x 1000 bytes although the samples have 16 bits, so seven frames make
    // 4,901,024 bytes with header and table. A frame lost or written twice changes this size;
    // frames that trade places are caught by the plane comparison below.
    EXPECT_EQ(o.fields.at("size"), std::to_string(256 + 768 + frames * 700000));
    ASSERT_EQ(o.planes.size(), frames);
    for (uint32_t f = 0; f < frames; ++f)
        EXPECT_EQ(o.planes[f], displayBytes(image, plane(f))) << f;
    MM_DeleteImage(image);
}

TEST_F(MicroVoxel, RegionIsStackedAlongItsFirstSpanningDimension) {
    const MM_IMAGE_HANDLE image = patterned(sizes({4, 3, 2, 4}), MM_8_BIT_GREY);
    MM_SetDimName(image, 3, "time");
    MM_SetResolution(image, 3, 1.5);
    // Dimension 2 is fixed at 1, so dimension 3 is the first that spans. Its end is inclusive: 1
    // to 3 gives three frames. Dimensions 0 and 1 stay at 0 to 0, yet whole planes are expected,
    // so the region doesn't crop rows or columns.
    MM_NDROI region{};
    region.v_StartIndex.Position[2] = 1;
    region.v_EndIndex.Position[2] = 1;
    region.v_StartIndex.Position[3] = 1;
    region.v_EndIndex.Position[3] = 3;
    const std::string file = path("region.mvx");
    ASSERT_EQ(WriteNDMVX(file.c_str(), image, &region), 1);
    const OracleFile o = oracle("mvx", file);
    EXPECT_EQ(o.fields.at("frames"), "3");
    EXPECT_EQ(o.fields.at("axis"), "6");
    EXPECT_EQ(o.fields.at("interval"), "1.5");
    ASSERT_EQ(o.planes.size(), 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        MM_VECTOR at{};
        at.Position[2] = 1;
        at.Position[3] = 1 + k;
        EXPECT_EQ(o.planes[k], displayBytes(image, at));
    }
}

TEST_F(MicroVoxel, StackDimensionSkipsLutDimAndStaysInsideTheVector) {
    // The answer is the first dimension from 2 up that spans more than one position and isn't
    // lutDim, or 2 if there is none. With ends 4 and 2, lutDim 2 moves the choice to 3. If
    // dimension 9 alone spans and is lutDim, the search has run out of dimensions and must fall
    // back to 2 rather than look at a tenth position.
    const struct {
        std::array<uint32_t, 8> ends; // dimensions 2..9
        int32_t lutDim;
        int32_t dim;
    } cases[] = {
        {{4, 2, 0, 0, 0, 0, 0, 0}, 0, 2}, {{4, 2, 0, 0, 0, 0, 0, 0}, 2, 3},
        {{0, 2, 0, 0, 0, 0, 0, 0}, 0, 3}, {{0, 0, 0, 0, 0, 0, 0, 0}, 0, 2},
        {{0, 0, 0, 0, 0, 0, 0, 3}, 9, 2}, {{0, 0, 0, 0, 0, 0, 0, 3}, 0, 9},
        {{0, 0, 0, 0, 0, 0, 2, 3}, 8, 9},
    };
    for (const auto& c : cases) {
        MM_NDROI region{};
        for (int d = 2; d < 10; ++d)
            region.v_EndIndex.Position[d] = c.ends[d - 2];
        EXPECT_EQ(imgio::mvxStackDimension(region, c.lutDim), c.dim) << c.lutDim;
    }
}

TEST_F(MicroVoxel, StacksOfARegionGoIntoNumberedFiles) {
    const MM_IMAGE_HANDLE image = patterned(sizes({4, 3, 5, 3}), MM_8_BIT_GREY);
    MM_SetDimName(image, 2, "z");
    MM_SetDimName(image, 3, "t");
    MM_NDROI region{};
    region.v_EndIndex.Position[0] = 3;
    region.v_EndIndex.Position[1] = 2;
    region.v_EndIndex.Position[2] = 4;
    region.v_EndIndex.Position[3] = 2;
    // The region belongs to the caller and must come back unchanged, although each file covers
    // just one position of dimension 3. The copy is compared byte for byte after the write.
    const MM_NDROI before = region;
    const std::string file = path("s.mvx");
    // The pretest has to run before the write: it returns 1 while none of the numbered files
    // exist. The same call after the write returns 0 and names the range of files in the way.
    EXPECT_EQ(PretestWriteNDMVXStacks(file.c_str(), image, &region, 0), 1);
    ASSERT_EQ(WriteNDMVXStacks(file.c_str(), image, &region, 0), 1) << imgio::lastErrorText();
    EXPECT_EQ(std::memcmp(&region, &before, sizeof region), 0);
    // Dimension 2 fills the frames and dimension 3 the file numbers, with the number placed before
    // the extension: s0.mvx to s2.mvx, five frames each.
    for (uint32_t t = 0; t < 3; ++t) {
        const OracleFile o = oracle("mvx", path(std::string("s") + std::to_string(t) + ".mvx"));
        EXPECT_EQ(o.fields.at("frames"), "5");
        ASSERT_EQ(o.planes.size(), 5u);
        for (uint32_t z = 0; z < 5; ++z) {
            MM_VECTOR at{};
            at.Position[2] = z;
            at.Position[3] = t;
            EXPECT_EQ(o.planes[z], displayBytes(image, at)) << t << " " << z;
        }
    }
    EXPECT_FALSE(fs::exists(path("s3.mvx")));
    EXPECT_EQ(PretestWriteNDMVXStacks(file.c_str(), image, &region, 0), 0);
    const std::string base = path("s");
    EXPECT_EQ(imgio::lastErrorText(), "Files \"" + base + "0.mvx\" to \"" + base +
                                          "2.mvx\"\n 3 File(s) already exist(s)\n");
}

TEST_F(MicroVoxel, StacksAlongTheNextDimensionWhenTheFirstCarriesTheLuts) {
    const MM_IMAGE_HANDLE image = patterned(sizes({4, 3, 5, 3}), MM_8_BIT_GREY);
    MM_SetDimName(image, 2, "z");
    MM_SetDimName(image, 3, "t");
    RGBQUAD own[256];
    for (int i = 0; i < 256; ++i)
        own[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    MM_SetLUT(image, own);
    for (int32_t k = 0; k < 5; ++k) {
        LUT_RGB rgb{};
        for (int i = 0; i < 256; ++i)
            rgb.Entry[i] = {uint8_t(k * 40), uint8_t(i), uint8_t(255 - i)};
        ASSERT_EQ(LUT_SetCommentLUT(image, k, &rgb), 1);
    }
    RGBQUAD before[256];
    MM_GetLUT(image, before);
    MM_NDROI region{};
    region.v_EndIndex.Position[2] = 4;
    region.v_EndIndex.Position[3] = 2;
    // With lutDim 2 the roles are exchanged: frames run along t, and each z gets its own file
    // because a file has room for one colour table. Five files of three frames are expected.
    ASSERT_EQ(WriteNDMVXStacks(path("l.mvx").c_str(), image, &region, 2), 1);
    for (uint32_t z = 0; z < 5; ++z) {
        const OracleFile o = oracle("mvx", path(std::string("l") + std::to_string(z) + ".mvx"));
        EXPECT_EQ(o.fields.at("frames"), "3");
        ASSERT_EQ(o.lut.size(), 768u);
        // The table is stored as 256 reds, then 256 greens, then 256 blues, so entry 7 is found at
        // 7, 263 and 519. For z = 4 its values are 160, 7 and 248; the casts keep bytes above 127
        // from turning negative where char is signed.
        EXPECT_EQ(uint8_t(o.lut[7]), z * 40) << z;
        EXPECT_EQ(uint8_t(o.lut[256 + 7]), 7);
        EXPECT_EQ(uint8_t(o.lut[512 + 7]), 248);
    }
    RGBQUAD after[256];
    MM_GetLUT(image, after);
    // The image's own LUT is back (the fourth byte is the store's).
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(after[i].rgbRed, before[i].rgbRed) << i;
        EXPECT_EQ(after[i].rgbGreen, before[i].rgbGreen) << i;
        EXPECT_EQ(after[i].rgbBlue, before[i].rgbBlue) << i;
    }
}

TEST_F(MicroVoxel, WriterRefusals) {
    const std::string file = path("refused.mvx");
    // A colour image is refused with its own code and leaves no file at the path. The image handle
    // 0 gives another code, so a caller can tell the two apart.
    const MM_IMAGE_HANDLE colour = create(4, 4, MM_24_BIT_COLOUR);
    EXPECT_EQ(WriteMVX(file.c_str(), colour), 0);
    EXPECT_EQ(FM_GetLastError(), 0x503);
    EXPECT_FALSE(fs::exists(file));
    imgio::resetLastError();
    EXPECT_EQ(WriteMVX(file.c_str(), 0), 0);
    EXPECT_EQ(FM_GetLastError(), 0x507);
    // Without the reset, a code left by the refused write could be taken for the reader's.
    imgio::resetLastError();
    const std::string bits = fixture("mvx", "bits.mvx", {"bits=12"});
    EXPECT_EQ(ReadMVX(bits.c_str()), 0u);
    EXPECT_EQ(FM_GetLastError(), 0x502);
    EXPECT_EQ(imgio::lastErrorText(),
              "ReadMVX\n12 bits per pixel is not supported.\n File 'bits.mvx' is possibly a "
              "corrupt image?");
}

} // namespace fixedformats

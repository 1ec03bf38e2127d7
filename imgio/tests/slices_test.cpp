// The ND slice family: numbered names, the pretest's texts, the region
// writer's per-entry LUTs (restored after a failure in the middle), and
// the TIFF members, whose files hold what the display shows.
#include "region_writer.h"
#include "slice_numbering.h"
#include "tiff_slices.h"

#include "imgio/imgio.h"
#include "palettefile/palettefile.h"
#include "platform/global_memory.h"
#include "screenout/screenout.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace slicestest {

namespace fs = std::filesystem;

// Builds a region that starts at 0 and covers the given extents from dimension 2 upwards. End
// indices are inclusive, so an extent of 4 is stored as 3; an extent must be at least 1, because 0
// - 1 would wrap. Dimensions not listed keep end 0 and so count as one entry.
MM_NDROI regionOf(std::initializer_list<uint32_t> extents) {
    MM_NDROI r{};
    int d = 2;
    for (uint32_t e : extents) {
        r.v_EndIndex.Position[d] = e - 1;
        ++d;
    }
    return r;
}

TEST(SliceNumbering, NamesByCount) {
    // The number is as wide as the last index, count - 1, needs: 10 files fit one digit (0 to 9),
    // 12 and 100 take two, and 101 takes three. A single slice keeps the plain name.
    const struct {
        std::initializer_list<uint32_t> extents;
        const char* first;
        const char* last;
    } cases[] = {
        {{1}, "C:/data/cell.img", "C:/data/cell.img"},
        {{10}, "C:/data/cell0.img", "C:/data/cell9.img"},
        {{3, 4}, "C:/data/cell00.img", "C:/data/cell11.img"},
        {{100}, "C:/data/cell00.img", "C:/data/cell99.img"},
        {{101}, "C:/data/cell000.img", "C:/data/cell100.img"},
    };
    for (const auto& c : cases) {
        const imgio::SliceNumbering n =
            imgio::numberRegion("C:/data/cell.img", regionOf(c.extents));
        EXPECT_EQ(n.nameAt(0), c.first);
        EXPECT_EQ(n.nameAt(n.count - 1), c.last);
    }
    // Dimension 2 varies fastest; an end below its start counts as one.
    MM_NDROI r = regionOf({3, 4});
    r.v_StartIndex.Position[4] = 5;
    r.v_EndIndex.Position[4] = 2;
    const imgio::SliceNumbering n = imgio::numberRegion("a.tif", r);
    EXPECT_EQ(n.count, 12u);
    // Positions are taken relative to the region's start, so the 5 in dimension 4 adds nothing and
    // the index is 2 + 1 * 3 + 0 * 12 = 5.
    EXPECT_EQ(n.indexOf(MM_VECTOR{{0, 0, 2, 1, 5}}, r), 5u);
    // Without a dot the whole path is the base.
    EXPECT_EQ(imgio::numberRegion("/run/plain", regionOf({2})).nameAt(1), "/run/plain1");
    EXPECT_EQ(imgio::numberRegion(".hidden", regionOf({2})).nameAt(0), ".hidden0");

    // The path is a writable array because the call cuts its extension off in place. The last dot
    // decides, so the one in the folder x.name is left alone.
    char path[] = "/d/x.name/cell.tif";
    char base[256] = "untouched", ext[8] = "same";
    EXPECT_EQ(SplitPathForNumbering(path, MM_VECTOR{}, base, ext), 1);
    EXPECT_STREQ(path, "/d/x.name/cell");
    EXPECT_STREQ(base, "/d/x.name/cell");
    EXPECT_STREQ(ext, ".tif");
    char none[] = "nodot";
    char base2[256] = "kept", ext2[8] = "kept";
    EXPECT_EQ(SplitPathForNumbering(none, MM_VECTOR{}, base2, ext2), 0);
    EXPECT_STREQ(base2, "kept");
    EXPECT_STREQ(ext2, "kept");
}

TEST(SlicePretest, TextsOfTheThreeSets) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "cell.img").string();
    const std::string base = (dir.path() / "cell").string();
    // Twelve slices need two digits, so cell03.img and cell11.img are names that region would use;
    // the region of 5 further down uses cell0.img to cell4.img and meets neither.
    testsupport::writeFile(dir.path() / "cell03.img", "x");
    testsupport::writeFile(dir.path() / "cell11.img", "x");
    const struct {
        imgio::PretestTexts set;
        const char* tail;
    } sets[] = {{imgio::PretestTexts::A, "\nOk to overwrite"},
                {imgio::PretestTexts::B, "\n"},
                {imgio::PretestTexts::C, ""}};
    for (const auto& s : sets) {
        imgio::SliceMember m;
        m.texts = s.set;
        imgio::resetLastError();
        EXPECT_EQ(imgio::pretestRegionSlices(m, path, regionOf({12})), 0);
        EXPECT_EQ(imgio::lastErrorCode(), 0);
        // The message prints its first index without padding, cell0.img, although the name checked
        // is cell00.img. The pretest reports through the text alone: the error code stays 0.
        EXPECT_EQ(imgio::lastErrorText(), "Files \"" + base + "0.img\" to \"" + base +
                                              "11.img\"\n 2 File(s) already exist(s)" + s.tail);
    }
    imgio::SliceMember b;
    EXPECT_EQ(imgio::pretestRegionSlices(b, path, regionOf({5})), 1);
    testsupport::writeFile(dir.path() / "cell.img", "x");
    EXPECT_EQ(imgio::pretestRegionSlices(b, path, regionOf({1})), 0);
    EXPECT_EQ(imgio::lastErrorText(), "File \"" + path + "\"\nalready exists\n");
    EXPECT_EQ(FM_PretestWriteNDTIFSlices(path.c_str(), 0, nullptr, 0), 0);
}

// Records what the image's LUT and map range were at each slice write, and
// fails the third.
struct StubWrites {
    // These are static and outlive a run, so clear seen and set failAt before each one. failAt
    // counts writes from 1, and -1 never matches the size.
    static inline std::vector<std::pair<uint8_t, double>> seen;
    static inline int failAt = -1;
    static int32_t write(const char*, MM_IMAGE_HANDLE image, MM_VECTOR*) {
        RGBQUAD lut[256];
        MM_GetLUT(image, lut);
        seen.emplace_back(lut[10].rgbRed, MM_GetMapMax(image));
        return int(seen.size()) == failAt ? 0 : 1;
    }
};

class SliceRegions : public testsupport::DiskStoreTest {
protected:
    MM_IMAGE_HANDLE image(MM_VECTOR s, int32_t type) {
        const MM_IMAGE_HANDLE im = create(s, type);
        EXPECT_NE(im, 0u);
        return im;
    }
};

TEST_F(SliceRegions, EntryLutsAreRestoredAfterAFailureInTheMiddle) {
    const MM_IMAGE_HANDLE im = image(sizes({8, 8, 4, 2}), MM_8_BIT_GREY);
    // Comment LUT c has red 10 + 10 * c at index 10 and a map maximum of 100 + c, so the pair
    // recorded by the stub tells the entry: 20 and 101 for entry 1, 40 and 103 for entry 3.
    for (int c = 0; c < 4; ++c) {
        LUT_RGB rgb{};
        for (int i = 0; i < 256; ++i)
            rgb.Entry[i] = {static_cast<uint8_t>(i + 10 * c), 0, 0};
        ASSERT_EQ(LUT_SetCommentLUT(im, c, &rgb), 1);
        ASSERT_EQ(LUT_SetCommentMAP(im, c, 0, 100u + uint32_t(c)), 1);
    }
    RGBQUAD before[256];
    MM_GetLUT(im, before);
    const double minBefore = MM_GetMapMin(im), maxBefore = MM_GetMapMax(im);
    imgio::SliceMember m;
    m.write = StubWrites::write;
    MM_NDROI region = regionOf({4, 2});
    // Entries 1 to 3 of dimension 2 times 2 of dimension 3 would be six writes. The third fails,
    // so the writer has to stop there and still put the image's LUT and range back.
    region.v_StartIndex.Position[2] = 1;
    StubWrites::seen.clear();
    StubWrites::failAt = 3;
    EXPECT_EQ(imgio::writeRegionSlices(m, "/nowhere/x.tif", im, region, 2), 0);
    ASSERT_EQ(StubWrites::seen.size(), 3u);
    // Entries 1, 2, 3 of dimension 2, each with its own comment LUT.
    EXPECT_EQ(StubWrites::seen[0], std::make_pair(uint8_t(20), 101.0));
    EXPECT_EQ(StubWrites::seen[2], std::make_pair(uint8_t(40), 103.0));
    RGBQUAD after[256];
    MM_GetLUT(im, after);
    // The fourth byte of an entry carries no colour.
    for (int i = 0; i < 256; ++i)
        before[i].rgbReserved = after[i].rgbReserved = 0;
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(MM_GetMapMin(im), minBefore);
    EXPECT_EQ(MM_GetMapMax(im), maxBefore);

    // Outside 2..9 (split saves pass 10) and 17 entries: the image's own.
    const MM_IMAGE_HANDLE many = image(sizes({4, 4, 17}), MM_8_BIT_GREY);
    MM_GetLUT(many, before);
    // Dimension 2 is in range but has 17 entries, too many for entry LUTs; 10 is out of range. In
    // both cases the writes go through with the LUT read above.
    for (int32_t lutDim : {2, 10}) {
        StubWrites::seen.clear();
        StubWrites::failAt = -1;
        EXPECT_EQ(imgio::writeRegionSlices(m, "/nowhere/x.tif", many, regionOf({17}), lutDim), 1);
        ASSERT_EQ(StubWrites::seen.size(), 17u);
        for (const auto& s : StubWrites::seen)
            EXPECT_EQ(s.first, before[10].rgbRed);
    }
}

TEST_F(SliceRegions, DisplayFilesHoldTheBitmapAndItsPalette) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const MM_IMAGE_HANDLE grey = image(sizes({11, 5, 3}), MM_16_BIT_GREY);
    // 55 pixels are one 11 by 5 plane. The step 1190 spreads them over the 16-bit range without
    // overflow: 54 * 1190 = 64260.
    std::vector<uint16_t> plane(55);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<uint16_t>(i * 1190);
    fill(grey, plane, MM_VECTOR{{0, 0, 1}});
    // RGBQUAD is laid out blue, green, red, so blue falls from 255, green rises and red rises at
    // half speed; three different ramps make a swapped channel show up.
    RGBQUAD lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i),
                  static_cast<uint8_t>(i / 2), 0};
    MM_SetLUT(grey, lut);
    MM_SetChannelLUT(grey, MM_VECTOR{{0, 0, 1}}, lut);
    const fs::path base = dir_.path() / "plane.tif";
    const MM_NDROI region = regionOf({3});
    ASSERT_EQ(FM_WriteNDTIFSlices(base.c_str(), grey, const_cast<MM_NDROI*>(&region), 0), 1)
        << imgio::lastErrorText();
    for (const char* n : {"plane0.tif", "plane1.tif", "plane2.tif"})
        EXPECT_TRUE(fs::exists(dir_.path() / n)) << n;

    const HGLOBAL dib = DM_UpdateCurrentDIB(grey, MM_VECTOR{{0, 0, 1}}, 0);
    ASSERT_NE(dib, 0u);
    const auto* block = static_cast<const uint8_t*>(GlobalLock(dib));
    std::string expectedRows;
    // DIB rows are padded to a multiple of 4, so 11 pixels occupy 12 bytes. They follow the
    // 40-byte header and 256 * 4 = 1024 bytes of palette, and run bottom-up; reading from row 4 to
    // row 0 and dropping the pad byte gives the top-down order of the TIFF.
    const size_t stride = 12;
    for (int r = 4; r >= 0; --r)
        expectedRows.append(reinterpret_cast<const char*>(block + 40 + 1024 + stride * r), 11);
    std::string palette;
    for (int i = 0; i < 256; ++i)
        for (int k : {2, 1, 0})
            palette += std::to_string(block[40 + 4 * i + k]) + " ";
    GlobalUnlock(dib);
    GlobalFree(dib);
    // The colour map holds 16-bit values, hence the shift by 8. The last line prints bits per
    // sample, photometric interpretation and subfile type, and 8 3 0 means an 8-bit palette image
    // that is a full picture.
    const auto r = testsupport::runPython(
        "import sys, tifffile\n"
        "p = tifffile.TiffFile(sys.argv[1]).pages[0]\n"
        "sys.stdout.buffer.write(p.asarray().tobytes())\n"
        "cm = p.tags[320].value\n"
        "print('|' + ' '.join(str(int(v) >> 8) for c in range(3) for v in [cm[c][0]]))\n"
        "print(' '.join(str(int(cm[c][i]) >> 8) for i in range(256) for c in range(3)) + ' ')\n"
        "print(p.tags[258].value, p.tags[262].value, p.tags[254].value if 254 in p.tags else 0)\n",
        {(dir_.path() / "plane1.tif").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_GE(r.out.size(), 55u);
    EXPECT_TRUE(r.out.substr(0, 55) == expectedRows) << "rows differ from the display bitmap";
    EXPECT_NE(r.out.find("\n" + palette + "\n"), std::string::npos) << "palette differs";
    EXPECT_NE(r.out.find("\n8 3 0"), std::string::npos) << r.out.substr(55);
}

TEST_F(SliceRegions, ColourDisplayFilesAreStoredRedGreenBlue) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    for (int32_t type : {MM_24_BIT_COLOUR, MM_32_BIT_COLOUR, MM_32_BIT_REVCOLOUR}) {
        const MM_IMAGE_HANDLE im = image(sizes({3, 2}), type);
        const size_t px = type == MM_24_BIT_COLOUR ? 3 : 4;
        // Pixel i has R = 200 + i, G = 100 + i and B = i. Row 1, column 2 of an image 3 pixels
        // wide is i = 5, hence 205 105 5 whatever the type. The fourth byte of the 32-bit types
        // stays 0 and is not compared.
        std::vector<uint8_t> plane(6 * px);
        for (size_t i = 0; i < 6; ++i) {
            // The leaf's order: B,G,R for plain colour, R,G,B for reversed.
            const uint8_t r = uint8_t(200 + i), g = uint8_t(100 + i), b = uint8_t(i);
            const bool rev = type == MM_32_BIT_REVCOLOUR;
            plane[i * px] = rev ? r : b;
            plane[i * px + 1] = g;
            plane[i * px + 2] = rev ? b : r;
        }
        fill(im, plane);
        const fs::path file = dir_.path() / ("colour" + std::to_string(type) + ".tif");
        MM_VECTOR at{};
        ASSERT_EQ(WriteNDTIFSlices(file.c_str(), im, &at), 1) << imgio::lastErrorText();
        const auto out =
            testsupport::runPython("import sys, tifffile\n"
                                   "a = tifffile.imread(sys.argv[1])\n"
                                   "print(' '.join(str(int(v)) for v in a[1, 2, :3]))\n",
                                   {file.string()});
        EXPECT_EQ(out.out, "205 105 5\n") << "type " << type << out.err;
    }
}

// The numpy model of the float conversion: index (v - min) * 65280 / span,
// 0 below the minimum and for NaN, 65535 above the maximum, clamped to the
// table; and 16-bit values through a table of 16384 entries (14 bits).
TEST_F(SliceRegions, ConvertSliceTo8BitEqualsTheNumpyModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const MM_IMAGE_HANDLE fl = image(sizes({8, 2}), MM_32_BIT_FLOAT);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> values = {0.5f,   0.0f,    1.0f,  -0.25f, 1.5f,     nan,
                                       0.123f, 0.999f,  0.25f, 0.75f,  0.00001f, 0.6f,
                                       0.4f,   0.3333f, 0.9f,  0.1f};
    fill(fl, values);
    MM_SetMapMin(fl, 0.0);
    MM_SetMapMax(fl, 1.0);
    ASSERT_EQ(MM_SetMap(fl, 65536), 1);
    auto setTable = [](MM_IMAGE_HANDLE im, auto value) {
        const MM_HANDLE map = MM_GetMap(im);
        auto* t = static_cast<uint8_t*>(MM_Lock(map, 0));
        const uint32_t n = MM_GetHandleSize(map);
        for (uint32_t i = 0; i < n; ++i)
            t[i] = value(i);
        MM_Unlock(map, MM_UNLOCK_WRITTEN_NOW);
        return n;
    };
    // i * 7 alone repeats after 256 entries in its low byte; adding i / 256 makes entries 256
    // apart differ. Thus 1.0 (index 65280) gives 255 and 1.5 (index 65535) gives 248, so the two
    // cannot be confused.
    setTable(fl, [](uint32_t i) { return uint8_t((i * 7 + i / 256) & 0xFF); });
    const MM_IMAGE_HANDLE deep = image(sizes({6, 1}), MM_16_BIT_GREY);
    const std::vector<uint16_t> levels = {0, 100, 16383, 16384, 40000, 65535};
    fill(deep, levels);
    ASSERT_EQ(MM_SetMap(deep, 16384), 1);
    // Levels from 16383 up share the last entry, 16383 % 251 = 68, so 16384, 40000 and 65535 have
    // to give 68 too.
    setTable(deep, [](uint32_t i) { return uint8_t(i % 251); });

    MM_VECTOR at{};
    auto converted = [&](MM_IMAGE_HANDLE im, size_t n) {
        const HGLOBAL h = ConvertSliceTo8Bit(im, &at);
        EXPECT_NE(h, 0u);
        const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
        std::vector<int> out(p, p + n);
        GlobalUnlock(h);
        GlobalFree(h);
        return out;
    };
    const std::vector<int> got = converted(fl, values.size());
    const std::vector<int> gotDeep = converted(deep, levels.size());
    // Six decimals are enough for these values to come back as the same float32 in Python.
    std::string floats;
    for (float v : values)
        floats += (std::isnan(v) ? std::string("nan") : std::to_string(double(v))) + " ";
    // The condition ~(v >= 0.0) is also true for NaN, which has to get index 0 before astype(int),
    // since NaN has no integer value. The last print is the entry for 0.5: 0.5 * 65280 = 32640,
    // where 32640 * 7 + 127 = 228607 leaves 255 in its low byte.
    const auto r = testsupport::runPython(
        "import sys, numpy as np\n"
        "v = np.array([float(x) for x in sys.argv[1].split()], "
        "dtype=np.float32).astype(np.float64)\n"
        "table = np.array([(i * 7 + i // 256) & 255 for i in range(65536)])\n"
        "with np.errstate(invalid='ignore'):\n"
        "    idx = np.floor((v - 0.0) * 65280 / 1.0)\n"
        "    idx[~(v >= 0.0)] = 0\n"
        "    idx[v > 1.0] = 65535\n"
        "idx = np.minimum(idx, len(table) - 1).astype(int)\n"
        "print(' '.join(str(x) for x in table[idx]))\n"
        "deep = np.array([0, 100, 16383, 16384, 40000, 65535])\n"
        "t14 = np.arange(16384) % 251\n"
        "print(' '.join(str(x) for x in t14[np.minimum(deep, 16383)]))\n"
        "print(table[32640])\n",
        {floats});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string mine;
    for (int v : got)
        mine += std::to_string(v) + " ";
    mine.back() = '\n';
    for (int v : gotDeep)
        mine += std::to_string(v) + " ";
    mine.back() = '\n';
    mine += std::to_string(got[0]) + "\n";
    EXPECT_EQ(mine, r.out);
}

} // namespace slicestest

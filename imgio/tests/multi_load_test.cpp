// Multi-Load through FM_ReadImage: numbered stacks, indexed series, the
// name classes and both cancels, on folders of files our writers made.
#include "multi_load.h"
#include "series_copy.h"
#include "series_fixture.h"

#include "imgio/imgio_bitmap_formats.h"
#include "imgio/imgio_open.h"
#include "platform/msgbox_script.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace seriestest {

class MultiLoadTest : public SeriesFolder {
protected:
    explicit MultiLoadTest(bool onDisk = true) : SeriesFolder(onDisk) {}

    MM_IMAGE_HANDLE multiLoad(const fs::path& chosen) {
        FM_FILE_RECORD r{};
        std::strncpy(r.FileName, chosen.c_str(), sizeof r.FileName - 1);
        r.OpenExt = FM_OPEN_MULTILOAD;
        return FM_ReadImage(&r);
    }
};

TEST_F(MultiLoadTest, NumberedFilesStackInNameOrder) {
    for (int i = 1; i <= 12; ++i) {
        char name[32];
        // One file's name is upper case on disk: it is opened as listed.
        std::snprintf(name, sizeof name, i == 5 ? "IMG%03d.TIF" : "img%03d.tif", i);
        writeSeriesFile(name, static_cast<uint8_t>(10 * i));
    }
    writeSeriesFile("img9.tif", 200);
    writeSeriesFile("img10.tif", 201);
    writeSeriesFile("other001.tif", 202);

    const MM_IMAGE_HANDLE image = multiLoad(folder_ / "img003.tif");
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetSize(image, 2), 12u);
    EXPECT_EQ(MM_GetSize(image, 3), 1u);
    EXPECT_EQ(dimName(image, 2), "Time");
    // The name is the lower-cased search pattern's.
    EXPECT_EQ(imageName(image), lower((folder_ / "img*").string()) + "Multiload");
    for (uint32_t k = 0; k < 12; ++k) {
        EXPECT_EQ(pixelAt(image, at2(k)), 10 * static_cast<int>(k + 1)) << k;
        EXPECT_DOUBLE_EQ(stampAt(image, at2(k), 2), k);
    }
    EXPECT_EQ(imageCount(), 1) << "every file's image is deleted";

    // img9 and img10 have different lengths: neither joins the other.
    const MM_IMAGE_HANDLE nine = multiLoad(folder_ / "img9.tif");
    ASSERT_NE(nine, 0u);
    EXPECT_EQ(MM_GetSize(nine, 2), 1u);
    EXPECT_EQ(pixelAt(nine, at2(0)), 200);
}

TEST_F(MultiLoadTest, FilesThatDoNotFitAreSkippedWithoutAGap) {
    writeSeriesFile("a001.tif", 1);
    writeSeriesFile("a002.tif", 2);
    writeSeriesFile("a003.tif", 3, 7);
    writeSeriesFile("a004.tif", 4);
    // Not an image file at all: unreadable, skipped as well.
    testsupport::writeFile(folder_ / "a005.tif", "not a tiff");
    const MM_IMAGE_HANDLE image = multiLoad(folder_ / "a001.tif");
    ASSERT_NE(image, 0u);
    ASSERT_EQ(MM_GetSize(image, 2), 3u);
    EXPECT_EQ(pixelAt(image, at2(0)), 1);
    EXPECT_EQ(pixelAt(image, at2(1)), 2);
    EXPECT_EQ(pixelAt(image, at2(2)), 4);
    EXPECT_DOUBLE_EQ(stampAt(image, at2(2), 2), 2.0);
}

TEST_F(MultiLoadTest, StackOfSeriesFilesGoesToTheFirstFreeDimension) {
    writeSeriesFile("z01.tif", 10, 8, 3, "Z");
    writeSeriesFile("z02.tif", 20, 8, 3, "Z");
    const MM_IMAGE_HANDLE image = multiLoad(folder_ / "z02.tif");
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetSize(image, 2), 3u);
    EXPECT_EQ(MM_GetSize(image, 3), 2u);
    EXPECT_EQ(dimName(image, 2), "Z");
    EXPECT_EQ(dimName(image, 3), "Time");
    EXPECT_EQ(pixelAt(image, at2(2, 1)), 22);
}

TEST_F(MultiLoadTest, IndexedSeriesPlacesEveryFileByItsFields) {
    // Each file carries a channel name and a LUT of its own; the series
    // takes them from the first file of each wavelength only.
    for (int w = 0; w < 3; ++w)
        for (int t = 0; t < 5; ++t) {
            char name[64];
            std::snprintf(name, sizeof name, "exp_w%04d_t%04d.tif", w, t);
            const MM_IMAGE_HANDLE image = makeSeriesImage(static_cast<uint8_t>(10 * w + t));
            const std::string channel =
                t == 0 ? "dye" + std::to_string(w) : "later" + std::to_string(w * 10 + t);
            MM_SetChannelName(image, 0, channel.c_str());
            const std::array<RGBQUAD, 256> lut = channelLut(w, t);
            MM_SetLUT(image, lut.data());
            ASSERT_EQ(WriteTIF((folder_ / name).c_str(), image), 1);
            MM_DeleteImage(image);
        }
    const MM_IMAGE_HANDLE image = multiLoad(folder_ / "exp_w0001_t0002.tif");
    ASSERT_NE(image, 0u);
    // Fields take free dimensions in field order: Time before Wavelength.
    EXPECT_EQ(dimName(image, 2), "Time");
    EXPECT_EQ(dimName(image, 3), "Wavelength");
    ASSERT_EQ(MM_GetSize(image, 2), 5u);
    ASSERT_EQ(MM_GetSize(image, 3), 3u);
    EXPECT_EQ(MM_GetChannelDim(image), 3);
    for (uint32_t w = 0; w < 3; ++w)
        for (uint32_t t = 0; t < 5; ++t)
            EXPECT_EQ(pixelAt(image, at2(t, w)), static_cast<int>(10 * w + t)) << w << t;
    for (int w = 0; w < 3; ++w) {
        char channel[64] = {};
        MM_GetChannelName(image, w, channel);
        EXPECT_STREQ(channel, ("dye" + std::to_string(w)).c_str());
        EXPECT_EQ(channelColours(image, at2(0, static_cast<uint32_t>(w))),
                  colours(channelLut(w, 0).data()))
            << w;
    }
    EXPECT_EQ(imageName(image), lower((folder_ / "exp*").string()) + "Multiload");
    EXPECT_EQ(imageCount(), 1);
}

TEST_F(MultiLoadTest, BitmapsJoinTheSeriesWithTheirRowsInPlace) {
    // 8 x 6 planes whose rows differ, so a file read upside down shows.
    const auto rows = [](int base) {
        std::vector<uint8_t> plane(48);
        for (size_t i = 0; i < plane.size(); ++i)
            plane[i] = static_cast<uint8_t>(base + 3 * i);
        return plane;
    };
    const auto ours = [&](const std::string& name, int base, auto write) {
        const MM_IMAGE_HANDLE image = makeSeriesImage(0);
        fill(image, rows(base));
        ASSERT_EQ(write((folder_ / name).c_str(), image), 1) << name;
        MM_DeleteImage(image);
    };
    ours("img001.tif", 1, WriteTIF);
    ours("img001.bmp", 2, WriteDIB);
    ours("img002.tif", 4, WriteTIF);
    // A bitmap of PIL's: 8-bit with a grey palette, rows bottom-up.
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    const testsupport::CommandResult pil =
        testsupport::runPython("import sys, numpy as np\n"
                               "from PIL import Image\n"
                               "a = (3 + 3 * np.arange(48)).astype(np.uint8).reshape(6, 8)\n"
                               "Image.fromarray(a, 'L').save(sys.argv[1])\n",
                               {(folder_ / "img002.bmp").string()});
    ASSERT_EQ(pil.exitCode, 0) << pil.err;

    const MM_IMAGE_HANDLE image = multiLoad(folder_ / "img001.tif");
    ASSERT_NE(image, 0u);
    // Alphabetical order, the extension included.
    ASSERT_EQ(MM_GetSize(image, 2), 4u);
    const int bases[] = {2, 1, 3, 4};
    for (uint32_t k = 0; k < 4; ++k) {
        std::vector<uint8_t> plane(48);
        ASSERT_EQ(MM_ReadBufferFromLeaf(image, at2(k), plane.data(), 48), 1);
        EXPECT_EQ(plane, rows(bases[k])) << k;
    }
    EXPECT_EQ(imageCount(), 1);
}

TEST_F(MultiLoadTest, IndexedTimeSeriesFilesAddUpAndCountsAreLargestPlusOne) {
    // Files of 10 time points, the last of 4: (3 - 1) x 10 + 4.
    writeSeriesFile("run_t0000.tif", 0, 8, 10, "Time");
    writeSeriesFile("run_t0001.tif", 100, 8, 10, "Time");
    writeSeriesFile("run_t0002.tif", 200, 8, 4, "Time");
    const MM_IMAGE_HANDLE runs = multiLoad(folder_ / "run_t0000.tif");
    ASSERT_NE(runs, 0u);
    ASSERT_EQ(MM_GetSize(runs, 2), 24u);
    EXPECT_EQ(pixelAt(runs, at2(0)), 0);
    EXPECT_EQ(pixelAt(runs, at2(13)), 103);
    EXPECT_EQ(pixelAt(runs, at2(23)), 203);

    // Time fields 1..5: six time points, index 0 as created.
    for (int t = 1; t <= 5; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "cell_t%04d.tif", t);
        writeSeriesFile(name, static_cast<uint8_t>(t));
    }
    const MM_IMAGE_HANDLE cells = multiLoad(folder_ / "cell_t0003.tif");
    ASSERT_NE(cells, 0u);
    ASSERT_EQ(MM_GetSize(cells, 2), 6u);
    EXPECT_EQ(pixelAt(cells, at2(0)), 0);
    EXPECT_EQ(pixelAt(cells, at2(5)), 5);
}

TEST_F(MultiLoadTest, UpperCaseTagIsStackedNotIndexed) {
    writeSeriesFile("EXP_T0001.TIF", 1);
    writeSeriesFile("EXP_T0002.TIF", 2);
    const MM_IMAGE_HANDLE image = multiLoad(folder_ / "EXP_T0001.TIF");
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetSize(image, 2), 2u);
    EXPECT_EQ(dimName(image, 2), "Time");
    EXPECT_EQ(pixelAt(image, at2(1)), 2);
}

TEST_F(MultiLoadTest, NameClassesOutsideTheSeriesRoads) {
    // No digit before the extension: the file alone, as a TIFF file.
    writeSeriesFile("cell.lsm", 7);
    const MM_IMAGE_HANDLE single = multiLoad(folder_ / "cell.lsm");
    ASSERT_NE(single, 0u);
    EXPECT_EQ(pixelAt(single, at2(0)), 7);

    // No "." anywhere: a box and nothing read.
    const platform::MessageBoxScript script;
    const fs::path bare = dir_.path() / "nodot" / "cell";
    EXPECT_EQ(multiLoad(bare), 0u);
    const auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, bare.string() + " is not a proper image file name! File name must "
                                             "have an extension such as .tif, .lsm etc.");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].flags, MB_TASKMODAL | MB_ICONWARNING);
}

TEST_F(MultiLoadTest, CancelKeepsTheStackButDropsAnIndexedBuild) {
    writeSeriesFile("c001.tif", 1);
    writeSeriesFile("c002.tif", 2);
    writeSeriesFile("c003.tif", 3);
    writeSeriesFile("d_z0000.tif", 1);
    writeSeriesFile("d_z0001.tif", 2);
    FM_RegisterProgressAbortFunction(abortOnceBuilt);
    const MM_IMAGE_HANDLE stack = multiLoad(folder_ / "c002.tif");
    ASSERT_NE(stack, 0u);
    EXPECT_EQ(MM_GetSize(stack, 2), 1u);
    EXPECT_EQ(pixelAt(stack, at2(0)), 1);
    EXPECT_EQ(imageCount(), 1);
    EXPECT_EQ(multiLoad(folder_ / "d_z0000.tif"), 0u);
    EXPECT_EQ(imageCount(), 1);
}

TEST_F(MultiLoadTest, OverlongPathIsNeverCutIntoAnotherName) {
    // A file whose path is exactly 255 characters loads; a chosen path one
    // character longer, of which it is the first 255, does not.
    const std::string stem(255 - folder_.string().size() - 1 - 6, 'x');
    const fs::path fits = writeSeriesFile(stem + "01.tif", 1);
    ASSERT_EQ(fits.string().size(), 255u);
    const MM_IMAGE_HANDLE image = imgio::MultiLoad(fits.string());
    ASSERT_NE(image, 0u);
    MM_DeleteImage(image);
    EXPECT_EQ(imgio::MultiLoad(fits.string() + "f"), 0u);
    EXPECT_EQ(imageCount(), 0);
}

TEST_F(MultiLoadTest, CopiesCarryStampsOnlyWhereTheFileHasThem) {
    MM_VECTOR sizes{};
    for (auto& v : sizes.Position)
        v = 1;
    sizes.Position[0] = 4;
    sizes.Position[1] = 3;
    sizes.Position[2] = 2;
    const MM_IMAGE_HANDLE source = create(sizes, MM_8_BIT_GREY);
    sizes.Position[2] = 5;
    const MM_IMAGE_HANDLE target = create(sizes, MM_8_BIT_GREY);
    ASSERT_NE(source, 0u);
    ASSERT_NE(target, 0u);
    fill(source, std::vector<uint8_t>(12, 7), at2(0));
    fill(source, std::vector<uint8_t>(12, 8), at2(1));
    MM_STAMP own{};
    own.SpatialPosition[0] = 9.5;
    for (uint32_t k = 0; k < 5; ++k)
        ASSERT_EQ(MM_SetStamp(target, &own, at2(k)), 1);
    MM_STAMP carried{};
    carried.SpatialPosition[1] = 3.0;
    ASSERT_EQ(MM_SetStamp(source, &carried, at2(1)), 1);

    // The whole extent along a role-2 dimension from position 2: the
    // unstamped leaf keeps the target's stamp, the stamped one brings its own.
    imgio::SeriesRoles roles{};
    roles[2] = 2;
    MM_VECTOR position{};
    position.Position[2] = 2;
    EXPECT_EQ(imgio::CopyImageAtPosition(target, position, source, roles), 0);
    EXPECT_EQ(pixelAt(target, at2(2)), 7);
    EXPECT_EQ(pixelAt(target, at2(3)), 8);
    EXPECT_DOUBLE_EQ(stampAt(target, at2(2), 2), 9.5);
    EXPECT_DOUBLE_EQ(stampAt(target, at2(3), 3), 3.0);
    // Reaching past the end stops at the first leaf outside.
    position.Position[2] = 4;
    EXPECT_EQ(imgio::CopyImageAtPosition(target, position, source, roles), 1);
    EXPECT_EQ(pixelAt(target, at2(4)), 7);

    imgio::NumberStampsAlongDim(target, 2);
    EXPECT_DOUBLE_EQ(stampAt(target, at2(3), 2), 3.0);
    imgio::NumberStampsAlongDim(target, 11);
    EXPECT_TRUE(imgio::StampIsZero(MM_STAMP{}));
    EXPECT_FALSE(imgio::StampIsZero(own));

    // Planes of another width are not copied at all.
    const MM_IMAGE_HANDLE narrow = create(3, 3, MM_8_BIT_GREY);
    EXPECT_EQ(imgio::CopyImageAlongDim(target, 2, 0, narrow), 1);
}

// Stacks of files tifffile wrote, in a store on disk and in one in shared
// memory (whose leaves are filled from the files by the system).
class MultiLoadStores : public MultiLoadTest, public ::testing::WithParamInterface<bool> {
protected:
    MultiLoadStores() : MultiLoadTest(GetParam()) {}

    // The leaf's bytes.
    static std::string leafBytes(MM_IMAGE_HANDLE image, MM_VECTOR at) {
        std::string leaf(MM_GetLeafSize(image), '\0');
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, leaf.data(), static_cast<uint32_t>(leaf.size())),
                  1);
        return leaf;
    }
};

TEST_P(MultiLoadStores, StackHoldsEachFittingFilesPixelsInNameOrder) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    // Every file that fits the first one's 16-bit plane joins the stack, in
    // whatever byte order and strips it is stored; a file of another pixel
    // type or width, or no image at all, is skipped. Each plane written
    // goes to stdout as little-endian bytes, in the stack's order.
    const auto r = testsupport::runPython(
        "import sys, numpy as np, tifffile\n"
        "d = sys.argv[1]\n"
        "rng = np.random.default_rng(7)\n"
        "def plane(w=37):\n"
        "    return rng.integers(0, 65536, (23, w), dtype=np.uint16)\n"
        "files = [('s001', plane(), {}), ('s002', plane(), {'byteorder': '>'}),\n"
        "         ('s003', plane().astype(np.uint8), {}),\n"
        "         ('s004', plane(), {'rowsperstrip': 5}), ('s005', plane(38), {}),\n"
        "         ('s006', plane(), {'byteorder': '>', 'rowsperstrip': 4}),\n"
        "         ('s008', plane(), {})]\n"
        "for name, data, options in files:\n"
        "    tifffile.imwrite(d + '/' + name + '.tif', data, photometric='minisblack', **options)\n"
        "    if data.dtype == np.uint16 and data.shape[1] == 37:\n"
        "        sys.stdout.buffer.write(data.astype('<u2').tobytes())\n",
        {folder_.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A TIFF header whose directory lies past the end.
    testsupport::writeFile(folder_ / "s007.tif", std::string("II*\0\xff\0\0\0", 8));
    const size_t planeBytes = 37 * 23 * 2;
    ASSERT_EQ(r.out.size(), 5 * planeBytes);

    const MM_IMAGE_HANDLE image = multiLoad(folder_ / "s004.tif");
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetImageType(image), MM_16_BIT_GREY);
    ASSERT_EQ(MM_GetSize(image, 2), 5u);
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_TRUE(leafBytes(image, at2(k)) == r.out.substr(k * planeBytes, planeBytes))
            << "plane " << k;
        EXPECT_DOUBLE_EQ(stampAt(image, at2(k), 2), k);
    }
    EXPECT_EQ(imageCount(), 1) << "no file leaves an image behind";
}

TEST_P(MultiLoadStores, PlanesKeepTheStampTheirFileHolds) {
    // Files of our writer carry their plane's stamp; a stack whose first
    // and last stamps differ keeps them all as the files give them.
    for (uint32_t k = 0; k < 4; ++k) {
        const MM_IMAGE_HANDLE plane = makeSeriesImage(static_cast<uint8_t>(k + 1));
        MM_STAMP stamp{};
        stamp.SpatialPosition[0] = 10.5 + k;
        stamp.SpatialPosition[3] = k == 2 ? 0.0 : -2.0;
        ASSERT_EQ(MM_SetStamp(plane, &stamp, at2(0)), 1);
        char name[16];
        std::snprintf(name, sizeof name, "t%02u.tif", k);
        ASSERT_EQ(WriteTIF((folder_ / name).c_str(), plane), 1);
        MM_DeleteImage(plane);
    }
    const MM_IMAGE_HANDLE image = multiLoad(folder_ / "t00.tif");
    ASSERT_NE(image, 0u);
    ASSERT_EQ(MM_GetSize(image, 2), 4u);
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(pixelAt(image, at2(k)), static_cast<int>(k + 1));
        EXPECT_DOUBLE_EQ(stampAt(image, at2(k), 2), 10.5 + k);
        EXPECT_DOUBLE_EQ(stampAt(image, at2(k), 5), k == 2 ? 0.0 : -2.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, MultiLoadStores, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OnDisk" : "InMemory";
                         });

} // namespace seriestest

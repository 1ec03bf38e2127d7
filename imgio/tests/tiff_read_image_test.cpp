// The TIFF readers into images: every sample of the repository and fixtures
// made by ImageMagick, judged by libtiff's uncompressed copy read with
// tifffile and numpy (pixels in the leaf layout, the LUT by the reader's
// rules), or refused with the code their layout calls for.
#include "last_error.h"
#include "tiff_builder.h"
#include "tiff_test_data.h"

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace tiffreadimage {

namespace fs = std::filesystem;

struct ImageSample {
    const char* file;
    int32_t type; // -1: refused with `code`
    int32_t code = 0;
};

constexpr int32_t kRefused = -1;

const ImageSample kImageSamples[] = {
    {"image-rs/hpredict.tiff", MM_32_BIT_COLOUR},
    {"image-rs/hpredict_packbits.tiff", MM_32_BIT_COLOUR},
    {"image-rs/l1.tiff", MM_8_BIT_GREY},
    {"image-rs/rgb32f_color.tiff", kRefused, 4},
    {"libtiff/32bpp-None.tiff", MM_32_BIT_COLOUR},
    {"libtiff/deflate-last-strip-extra-data.tiff", kRefused, 0x602},
    {"libtiff/lzw-single-strip.tiff", MM_8_BIT_GREY},
    {"libtiff/minisblack-1c-16b.tiff", MM_16_BIT_GREY},
    {"libtiff/minisblack-1c-8b.tiff", MM_8_BIT_GREY},
    {"libtiff/minisblack-2c-8b-alpha.tiff", kRefused, 4},
    {"libtiff/miniswhite-1c-1b.tiff", MM_8_BIT_GREY},
    {"libtiff/palette-1c-1b.tiff", MM_8_BIT_GREY},
    {"libtiff/palette-1c-4b.tiff", MM_8_BIT_GREY},
    {"libtiff/palette-1c-8b.tiff", MM_8_BIT_GREY},
    {"libtiff/quad-lzw-compat.tiff", MM_24_BIT_COLOUR},
    {"libtiff/quad-tile.jpg.tiff", kRefused, 0x602},
    {"libtiff/rgb-3c-16b.tiff", kRefused, 4},
    {"libtiff/rgb-3c-8b.tiff", MM_24_BIT_COLOUR},
    {"libtiff/test_float64_predictor2_be_lzw.tif", kRefused, 4},
    {"libtiff/test_float64_predictor2_le_lzw.tif", kRefused, 4},
    {"libtiff/test_ifd_loop_to_self.tif", MM_8_BIT_GREY},
    {"libtiff/test_two_ifds.tif", MM_8_BIT_GREY},
    {"pillow/10ct_32bit_128.tiff", MM_32_BIT_FLOAT},
    {"pillow/12bit.cropped.tif", kRefused, 4},
    {"pillow/16bit.MM.cropped.tif", MM_16_BIT_GREY},
    {"pillow/16bit.cropped.tif", MM_16_BIT_GREY},
    {"pillow/16bit.deflate.tif", kRefused, 0x602},
    {"pillow/8bit.s.tif", MM_8_BIT_GREY},
    {"pillow/compression.tif", kRefused, 0x602},
    {"pillow/copyleft.tiff", MM_24_BIT_COLOUR},
    {"pillow/hopper_bigtiff.tif", kRefused, 0x604},
    {"pillow/hopper_gray_4bpp.tif", MM_8_BIT_GREY},
    {"pillow/hopper_lzw.tif", MM_24_BIT_COLOUR},
    {"pillow/multipage.tiff", MM_8_BIT_GREY},
    {"pillow/tiff_16bit_RGB.tiff", kRefused, 0x602},
    {"pillow/tiff_16bit_RGBa.tiff", kRefused, 4},
    {"pillow/tiff_strip_planar_lzw.tiff", kRefused, 4},
    {"pillow/tiff_tiled_raw.tif", kRefused, 0x602},
    {"pillow/uint16_1_4660.tif", MM_16_BIT_GREY},
    {"scitif/18622000.tif", MM_8_BIT_GREY},
    {"scitif/TSeries-04142017-1215-1341_Cycle00001_Ch1_000082.ome.tif", MM_16_BIT_GREY},
    {"sdt-python/ij.tif", MM_8_BIT_GREY},
};

// ImageMagick's own files of the layouts the samples lack.
struct MagickFixture {
    const char* name;
    int32_t type;
    std::vector<std::string> args;
};

const MagickFixture kMagickFixtures[] = {
    {"bilevel",
     MM_8_BIT_GREY,
     {"-size", "37x23", "pattern:checkerboard", "-depth", "1", "-type", "bilevel", "-compress",
      "none"}},
    {"palette4",
     MM_8_BIT_GREY,
     {"-size", "37x23", "gradient:red-blue", "-colors", "16", "-type", "palette", "-depth", "4",
      "-compress", "none"}},
    {"rgba",
     MM_32_BIT_COLOUR,
     {"-size", "37x23", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-evaluate", "set",
      "50%", "+channel", "-type", "TrueColorAlpha", "-depth", "8", "-compress", "lzw"}},
    {"float",
     MM_32_BIT_FLOAT,
     {"-size", "37x23", "gradient:", "-depth", "32", "-define", "quantum:format=floating-point",
      "-type", "grayscale", "-compress", "none"}},
};

struct Oracle {
    std::string leaf;
    std::string lut;
};

Oracle askImageOracle(const fs::path& file, const fs::path& dir) {
    const auto r = testsupport::runPython(
        testsupport::readFile(fs::path(TARVINE_SOURCE_DIR) / "imgio/tests/tiff_image_oracle.py"),
        {file.string(), dir.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return {testsupport::readFile(dir / "leaf.bin"), testsupport::readFile(dir / "lut.bin")};
}

class TiffReadImage : public testsupport::DiskStoreTest {
protected:
    explicit TiffReadImage(bool onDisk = true) : DiskStoreTest(false, onDisk) {}

    // Reads the file with the three readers and compares each with the
    // oracle's plane, LUT and the expected type.
    void checkReaders(const fs::path& file, int32_t type) {
        imgio::resetLastError();
        const MM_IMAGE_HANDLE image = ReadTIF(file.c_str());
        ASSERT_NE(image, 0u) << imgio::lastErrorText();
        const Oracle o = askImageOracle(file, dir_.path());
        EXPECT_EQ(MM_GetImageType(image), type);
        for (int d = 2; d < 10; ++d)
            EXPECT_EQ(MM_GetSize(image, d), 1u) << d;
        char name[300] = {};
        MM_GetName(image, name);
        EXPECT_EQ(std::string(name), file.string());
        EXPECT_TRUE(leafBytes(image) == o.leaf) << "pixels differ";
        RGBQUAD lut[256];
        MM_GetLUT(image, lut);
        // The fourth byte of an entry carries no colour.
        for (RGBQUAD& e : lut)
            e.rgbReserved = 0;
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(lut), o.lut.size()) == o.lut)
            << "LUT differs";

        MM_VECTOR origin{};
        const MM_IMAGE_HANDLE slice = ReadTIFSlice(file.c_str(), &origin);
        ASSERT_NE(slice, 0u) << imgio::lastErrorText();
        EXPECT_EQ(MM_GetImageType(slice), type);
        EXPECT_TRUE(leafBytes(slice) == o.leaf) << "pixels of the slice differ";
        std::string buffer(o.leaf.size(), '\0');
        EXPECT_EQ(ReadTIFSliceData(file.c_str(), &origin, buffer.data()), 1);
        EXPECT_TRUE(buffer == o.leaf) << "pixels of the slice data differ";
    }

    static std::string leafBytes(MM_IMAGE_HANDLE image) {
        const uint32_t size = MM_GetLeafSize(image);
        std::string out(size, '\0');
        MM_VECTOR at{};
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, out.data(), size), 1);
        return out;
    }
};

// Files read one after another, each plane built where the one before was:
// a whole plain strip, a plain strip cut after two rows and a PackBits
// strip cut after two rows. Each plane holds what the slice reader puts
// into a zeroed buffer: the rows the file gives, then zeros.
TEST_F(TiffReadImage, FilesReadInARowHoldOnlyTheirOwnRows) {
    const std::string rowsTwo = std::string(8, 'a') + std::string(8, 'b');
    const struct {
        const char* name;
        std::string file;
        std::string rows; // what the plane begins with
    } files[] = {
        {"whole", greyTiff(8, 4, std::string(32, '\xEE')), std::string(32, '\xEE')},
        {"cut", greyTiff(8, 4, rowsTwo + "ccccc"), rowsTwo},
        {"packbits", greyTiff(8, 4, '\x0F' + rowsTwo, 32773), std::string(8, 'a')},
    };
    std::vector<MM_IMAGE_HANDLE> images;
    for (const auto& f : files) {
        const fs::path path = dir_.path() / (std::string(f.name) + ".tif");
        testsupport::writeFile(path, f.file);
        images.push_back(ReadTIF(path.c_str()));
        ASSERT_NE(images.back(), 0u) << f.name << ": " << imgio::lastErrorText();
    }
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        const std::string leaf = leafBytes(images[i]);
        std::string slice(leaf.size(), '\0');
        MM_VECTOR origin{};
        const fs::path path = dir_.path() / (std::string(files[i].name) + ".tif");
        EXPECT_EQ(ReadTIFSliceData(path.c_str(), &origin, slice.data()), 1);
        EXPECT_EQ(leaf, slice);
        EXPECT_EQ(leaf.substr(0, files[i].rows.size()), files[i].rows);
    }
}

// A 5-page 16-bit file that another program wrote (no header of ours) reads
// as its first page; the slice readers give that page at the origin and
// fail, leaving no image and the caller's buffer as it was, for every other
// position: later pages, the page past the end, another dimension.
TEST_F(TiffReadImage, SlicesOfAForeignStackOnlyAtItsFirstPage) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const uint32_t width = 13, height = 7, pages = 5;
    const fs::path file = dir_.path() / "foreign5.tif";
    const auto made = testsupport::runPython(R"(
import sys, numpy, tifffile
w, h, n = 13, 7, 5
stack = (numpy.arange(n * h * w, dtype=numpy.uint32) * 977 % 65536).astype(numpy.uint16)
stack = stack.reshape(n, h, w)
tifffile.imwrite(sys.argv[1], stack, photometric='minisblack', metadata=None)
with tifffile.TiffFile(sys.argv[1]) as t:
    assert len(t.pages) == n
sys.stdout.buffer.write(stack[0].tobytes())
)",
                                             {file.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string firstPage = made.out;
    ASSERT_EQ(firstPage.size(), size_t{width} * height * 2);

    const MM_IMAGE_HANDLE whole = ReadTIF(file.c_str());
    ASSERT_NE(whole, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetSize(whole, 2), 1u);
    EXPECT_TRUE(leafBytes(whole) == firstPage);
    MM_DeleteImage(whole);

    const struct {
        int dim;
        uint32_t at;
        bool held;
    } cases[] = {{2, 0, true},      {2, 1, false}, {2, pages - 1, false},
                 {2, pages, false}, {3, 1, false}, {9, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dimension " << c.dim << " at " << c.at);
        MM_VECTOR at{};
        at.Position[c.dim] = c.at;
        imgio::resetLastError();
        const MM_IMAGE_HANDLE slice = ReadTIFSlice(file.c_str(), &at);
        std::string buffer(firstPage.size(), '\x5A');
        const int32_t read = ReadTIFSliceData(file.c_str(), &at, buffer.data());
        if (c.held) {
            ASSERT_NE(slice, 0u) << imgio::lastErrorText();
            EXPECT_EQ(MM_GetImageType(slice), MM_16_BIT_GREY);
            EXPECT_TRUE(leafBytes(slice) == firstPage);
            EXPECT_EQ(read, 1);
            EXPECT_TRUE(buffer == firstPage);
            MM_DeleteImage(slice);
            continue;
        }
        EXPECT_EQ(slice, 0u);
        EXPECT_EQ(read, 0);
        EXPECT_EQ(imgio::lastErrorCode(), 0x602);
        EXPECT_EQ(imgio::lastErrorText(),
                  "ReadTIF\nFile 'foreign5.tif' holds no plane at the position asked for");
        EXPECT_TRUE(buffer == std::string(firstPage.size(), '\x5A')) << "buffer written";
        EXPECT_EQ(MM_GetImageHandle(0), 0u) << "a failed slice left an image";
    }
}

class TiffReadSample : public TiffReadImage, public ::testing::WithParamInterface<ImageSample> {};

TEST_P(TiffReadSample, ReadsAsLibtiffAndNumpyDo) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_TOOL("tiffcp");
    const ImageSample& s = GetParam();
    const fs::path file = tiffTestData(s.file);
    if (s.type == kRefused) {
        imgio::resetLastError();
        EXPECT_EQ(ReadTIF(file.c_str()), 0u);
        EXPECT_EQ(imgio::lastErrorCode(), s.code) << imgio::lastErrorText();
        MM_VECTOR origin{};
        imgio::resetLastError();
        EXPECT_EQ(ReadTIFSlice(file.c_str(), &origin), 0u);
        EXPECT_EQ(imgio::lastErrorCode(), s.code);
        EXPECT_EQ(MM_GetImageHandle(0), 0u) << "a refused file left an image";
        return;
    }
    checkReaders(file, s.type);
}

INSTANTIATE_TEST_SUITE_P(All, TiffReadSample, ::testing::ValuesIn(kImageSamples),
                         [](const ::testing::TestParamInfo<ImageSample>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// In the store without folder a plane whose rows lie one after another in
// the file as the leaf holds them is copied from the file by the system;
// the others are read through memory. Both read as libtiff and numpy do:
// 8-bit rows of either byte order, 16-bit and float rows of the host's, and
// 16-bit rows to swap.
class TiffReadWithoutFolder : public TiffReadImage {
protected:
    TiffReadWithoutFolder() : TiffReadImage(false) {}
};

TEST_F(TiffReadWithoutFolder, PlainSamplesReadAsLibtiffAndNumpyDo) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_TOOL("tiffcp");
    const ImageSample samples[] = {
        {"pillow/16bit.cropped.tif", MM_16_BIT_GREY},
        {"pillow/10ct_32bit_128.tiff", MM_32_BIT_FLOAT},
        {"libtiff/minisblack-1c-8b.tiff", MM_8_BIT_GREY},
        {"pillow/16bit.MM.cropped.tif", MM_16_BIT_GREY},
    };
    for (const ImageSample& s : samples) {
        SCOPED_TRACE(s.file);
        checkReaders(tiffTestData(s.file), s.type);
    }
}

// A stack saved and read again holds every plane as it was, each copied
// from the file into its own leaf.
TEST_F(TiffReadWithoutFolder, StacksReadBackPlaneByPlane) {
    const uint32_t width = 96, height = 40, planes = 5;
    MM_VECTOR sizes{};
    for (auto& size : sizes.Position)
        size = 1;
    sizes.Position[0] = width;
    sizes.Position[1] = height;
    sizes.Position[2] = planes;
    const MM_IMAGE_HANDLE image =
        waitForLeaves([&] { return MM_CreateNDIM(sizes, MM_16_BIT_GREY, 256); });
    ASSERT_NE(image, 0u);
    std::vector<std::string> written;
    for (uint32_t p = 0; p < planes; ++p) {
        std::string plane(size_t{width} * height * 2, '\0');
        for (size_t i = 0; i < plane.size(); ++i)
            plane[i] = static_cast<char>(i * 7 + p * 31 + i / 191);
        MM_VECTOR at{};
        at.Position[2] = p;
        ASSERT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), uint32_t(plane.size())), 1);
        written.push_back(plane);
    }
    const fs::path file = dir_.path() / "stack.tif";
    ASSERT_EQ(WriteTIF(file.c_str(), image), 1) << imgio::lastErrorText();
    const MM_IMAGE_HANDLE read = ReadTIF(file.c_str());
    ASSERT_NE(read, 0u) << imgio::lastErrorText();
    ASSERT_EQ(MM_GetSize(read, 2), planes);
    for (uint32_t p = 0; p < planes; ++p) {
        std::string plane(written[p].size(), '\0');
        MM_VECTOR at{};
        at.Position[2] = p;
        ASSERT_EQ(MM_ReadBufferFromLeaf(read, at, plane.data(), uint32_t(plane.size())), 1);
        EXPECT_TRUE(plane == written[p]) << "plane " << p;
    }
}

class TiffReadMagick : public TiffReadImage, public ::testing::WithParamInterface<MagickFixture> {};

TEST_P(TiffReadMagick, ReadsAsLibtiffAndNumpyDo) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_TOOL("convert");
    const MagickFixture& f = GetParam();
    const fs::path file = dir_.path() / (std::string(f.name) + ".tif");
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), f.args.begin(), f.args.end());
    argv.push_back(file.string());
    const auto made = testsupport::run(argv);
    // ImageMagick warns of the Predictor tag it cannot set on an
    // uncompressed float file, and writes the file all the same.
    const bool onlyPredictorWarning =
        made.err.find("Unknown tag 317") != std::string::npos && fs::exists(file);
    ASSERT_TRUE(made.exitCode == 0 || onlyPredictorWarning) << made.err;
    checkReaders(file, f.type);
}

INSTANTIATE_TEST_SUITE_P(ImageMagick, TiffReadMagick, ::testing::ValuesIn(kMagickFixtures),
                         [](const ::testing::TestParamInfo<MagickFixture>& info) {
                             return std::string(info.param.name);
                         });

} // namespace tiffreadimage

// The writers of whole images: files for every pixel type with a TIFF
// layout, judged by libtiff (tiffinfo -D) and by tifffile with a reader of
// the private tags written from the file format; the round trip through
// ReadTIF; the one-plane files' names; and writes that must fail cleanly.
#include "last_error.h"
#include "tiff_io.h"

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tiffwriteimage {

namespace fs = std::filesystem;

uint32_t pixelBytesOf(int32_t type) {
    switch (type) {
    case MM_8_BIT_BINARY:
    case MM_8_BIT_GREY:
        return 1;
    case MM_12_BIT_GREY:
    case MM_16_BIT_GREY:
        return 2;
    case MM_24_BIT_COLOUR:
    case MM_24_BIT_REVCOLOUR:
        return 3;
    default:
        return 4;
    }
}

// What the oracle said of a written file.
struct Written {
    std::vector<std::string> lines;
    bool has(const std::string& prefix) const {
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    std::string line(const std::string& prefix) const {
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0)
                return l;
        return {};
    }
};

Written askWrittenOracle(const fs::path& file, const fs::path& dir) {
    const auto r = testsupport::runPython(
        testsupport::readFile(fs::path(TARVINE_SOURCE_DIR) / "imgio/tests/tiff_written_oracle.py"),
        {file.string(), dir.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Written w;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
        w.lines.push_back(line);
    return w;
}

// tiffinfo -D reads every directory and strip; only the warnings the
// format asks for may show: a ColorMap of 768 values at 16 or 32 bits, the
// private tags libtiff does not know, the Predictor, which libtiff knows
// only under a compression that uses it, and the fourth sample of 32-bit
// colour, which the format leaves without ExtraSamples.
void expectTiffinfoAccepts(const fs::path& file) {
    const auto r = testsupport::run({"tiffinfo", "-D", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.err);
    std::string line;
    while (std::getline(in, line)) {
        const bool known =
            line.find("Unknown field with tag 3436") != std::string::npos ||
            line.find("Unknown field with tag 317 ") != std::string::npos ||
            line.find("Defining non-color channels as ExtraSamples") != std::string::npos ||
            line.find("Unknown field with tag 34386") != std::string::npos ||
            line.find("ColorMap") != std::string::npos ||
            line.find("Colormap") != std::string::npos || line.empty();
        EXPECT_TRUE(known) << line;
    }
}

class TiffWriteImage : public testsupport::DiskStoreTest {
protected:
    void TearDown() override {
        imgio::failNextCreation(0);
        DiskStoreTest::TearDown();
    }

    // An image whose plane p holds bytes (p * 37 + i * 11 + 5) mod 251.
    MM_IMAGE_HANDLE patterned(MM_VECTOR s, int32_t type) {
        const MM_IMAGE_HANDLE image = create(s, type);
        EXPECT_NE(image, 0u);
        const uint32_t planes = MM_CalculateVectorLength(s);
        for (uint32_t p = 0; p < planes; ++p) {
            std::vector<uint8_t> plane(size_t{s.Position[0]} * s.Position[1] * pixelBytesOf(type));
            for (size_t i = 0; i < plane.size(); ++i)
                plane[i] = static_cast<uint8_t>((p * 37 + i * 11 + 5) % 251);
            if (type == MM_32_BIT_FLOAT)
                for (size_t i = 0; i + 4 <= plane.size(); i += 4) {
                    const float v = static_cast<float>(p) + static_cast<float>(i) / 7.0f;
                    std::memcpy(plane.data() + i, &v, 4);
                }
            MM_VECTOR at{};
            MM_CalculateIndexVector(p, &at, &s);
            at.Position[0] = at.Position[1] = 0;
            fill(image, plane, at);
        }
        return image;
    }

    static std::string leaf(MM_IMAGE_HANDLE image, MM_VECTOR at) {
        std::string out(MM_GetLeafSize(image), '\0');
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, out.data(), uint32_t(out.size())), 1);
        return out;
    }

    // The leaf as the file holds it: plain colour exchanged to R,G,B.
    static std::string asInFile(const std::string& leafBytes, int32_t type) {
        std::string out = leafBytes;
        const size_t step = type == MM_24_BIT_COLOUR ? 3 : type == MM_32_BIT_COLOUR ? 4 : 0;
        if (step)
            for (size_t i = 0; i + step <= out.size(); i += step)
                std::swap(out[i], out[i + 2]);
        return out;
    }
};

class TiffWriteTypes : public TiffWriteImage, public ::testing::WithParamInterface<int32_t> {};

TEST_P(TiffWriteTypes, WholeImageAsOthersReadIt) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_TOOL("tiffinfo");
    const int32_t type = GetParam();
    const MM_VECTOR s = sizes({13, 7, 3});
    const MM_IMAGE_HANDLE image = patterned(s, type);
    ASSERT_EQ(MM_SetDimName(image, 2, "z"), 1);
    const fs::path file = dir_.path() / "out" / "whole.tif";
    imgio::resetLastError();
    ASSERT_EQ(WriteTIF(file.c_str(), image), 1) << imgio::lastErrorText();
    expectTiffinfoAccepts(file);
    const Written w = askWrittenOracle(file, dir_.path());
    const int32_t declared = type == MM_24_BIT_REVCOLOUR   ? MM_24_BIT_COLOUR
                             : type == MM_32_BIT_REVCOLOUR ? MM_32_BIT_COLOUR
                                                           : type;
    EXPECT_TRUE(w.has("header length 1454 flag")) << w.line("header");
    EXPECT_NE(w.line("header name").find("type " + std::to_string(declared)), std::string::npos)
        << w.line("header name");
    EXPECT_EQ(w.line("dim 2 "), "dim 2 z 3 0.0 1.0 -");
    EXPECT_TRUE(w.has("page 0 subfile 0"));
    EXPECT_TRUE(w.has("page 2 subfile 2"));
    EXPECT_FALSE(w.has("page 3"));
    for (uint32_t p = 0; p < 3; ++p) {
        const MM_VECTOR at = {{0, 0, p}};
        const std::string page =
            testsupport::readFile(dir_.path() / ("page_" + std::to_string(p) + ".bin"));
        EXPECT_TRUE(page == asInFile(leaf(image, at), type)) << "plane " << p;
    }

    const MM_IMAGE_HANDLE back = ReadTIF(file.c_str());
    ASSERT_NE(back, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetImageType(back), declared);
    EXPECT_EQ(MM_GetSize(back, 2), 3u);
    if (declared == type)
        for (uint32_t p = 0; p < 3; ++p) {
            const MM_VECTOR at = {{0, 0, p}};
            std::string expected = leaf(image, at);
            std::string got = leaf(back, at);
            // The reader leaves the fourth byte of 32-bit colour as created.
            if (type == MM_32_BIT_COLOUR)
                for (size_t i = 3; i < got.size(); i += 4)
                    expected[i] = got[i] = 0;
            EXPECT_TRUE(got == expected) << "plane " << p;
        }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffWriteTypes,
                         ::testing::Values(MM_8_BIT_BINARY, MM_8_BIT_GREY, MM_12_BIT_GREY,
                                           MM_16_BIT_GREY, MM_32_BIT_GREY, MM_32_BIT_FLOAT,
                                           MM_24_BIT_COLOUR, MM_24_BIT_REVCOLOUR, MM_32_BIT_COLOUR,
                                           MM_32_BIT_REVCOLOUR));

TEST_F(TiffWriteImage, RoundTripRestoresWhatTheImageCarries) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const MM_VECTOR s = sizes({9, 5, 3, 2});
    const MM_IMAGE_HANDLE image = patterned(s, MM_16_BIT_GREY);
    ASSERT_EQ(MM_SetChannelDim(image, 2), 1);
    MM_SetDimName(image, 2, "Wavelength");
    MM_SetDimName(image, 3, "Time");
    MM_SetUnits(image, 0, "um");
    MM_SetResolution(image, 0, 0.25);
    MM_SetOrigin(image, 1, -3.5);
    MM_SetResolution(image, 3, 1.5);
    MM_SetUnits(image, 3, "s");
    MM_SetGname(image, "Intensity");
    MM_SetGamma(image, 0.8);
    MM_SetMapMax(image, 4000.0);
    const char comment[] = "three channels\r\nsecond line";
    ASSERT_EQ(MM_WriteComment(image, comment, sizeof comment), 1);
    const uint8_t user[5] = {1, 2, 0, 250, 7};
    ASSERT_EQ(MM_WriteUserField(image, user, sizeof user), 1);
    for (uint32_t c = 0; c < 3; ++c) {
        const MM_VECTOR at = {{0, 0, c}};
        MM_SetChannelName(image, int32_t(c), ("ch " + std::to_string(c)).c_str());
        MM_SetChannelMapType(image, at, int32_t(c));
        MM_SetChannelMapMin(image, at, 10.0 * c);
        MM_SetChannelMapMax(image, at, 1000.0 + c);
        MM_SetChannelHistoMin(image, at, 1.0 + c);
        MM_SetChannelHistoMax(image, at, 2000.0 + c);
    }
    for (uint32_t p = 0; p < 6; ++p) {
        MM_VECTOR at{};
        MM_CalculateIndexVector(p, &at, &s);
        MM_STAMP stamp{};
        stamp.SpatialPosition[0] = 500.0 + 100 * at.Position[2];
        stamp.SpatialPosition[1] = 0.5 * at.Position[3];
        ASSERT_EQ(MM_SetStamp(image, &stamp, at), 1);
    }
    const fs::path file = dir_.path() / "nd.tif";
    ASSERT_EQ(WriteTIF(file.c_str(), image), 1) << imgio::lastErrorText();

    const Written w = askWrittenOracle(file, dir_.path());
    EXPECT_EQ(w.line("dim 3 "), "dim 3 Time 2 0.0 1.5 s");
    EXPECT_EQ(w.line("extra 2 "), "extra 2 2 20.0 1002.0 3.0 2002.0 ch_2");
    EXPECT_EQ(w.line("stamp 5 "), "stamp 5 700.0 0.5 0.0 0.0 0.0 0.0 0.0 0.0");
    EXPECT_EQ(w.line("comment"), "comment three_channels\r");
    EXPECT_EQ(w.line("user"), "user 010200fa07");

    const MM_IMAGE_HANDLE back = ReadTIF(file.c_str());
    ASSERT_NE(back, 0u) << imgio::lastErrorText();
    // The store takes the dimension named "Wavelength" as the channels.
    ASSERT_EQ(MM_GetChannelDim(back), 2);
    char text[300];
    for (uint32_t c = 0; c < 3; ++c) {
        const MM_VECTOR at = {{0, 0, c}};
        char name[64] = {};
        MM_GetChannelName(back, int32_t(c), name);
        EXPECT_EQ(std::string(name), "ch " + std::to_string(c));
        EXPECT_EQ(MM_GetChannelMapType(back, at), int32_t(c));
        double v = 0;
        MM_GetChannelMapMin(back, at, &v);
        EXPECT_DOUBLE_EQ(v, 10.0 * c);
        MM_GetChannelMapMax(back, at, &v);
        EXPECT_DOUBLE_EQ(v, 1000.0 + c);
        MM_GetChannelHistoMin(back, at, &v);
        EXPECT_DOUBLE_EQ(v, 1.0 + c);
        MM_GetChannelHistoMax(back, at, &v);
        EXPECT_DOUBLE_EQ(v, 2000.0 + c);
    }
    EXPECT_STREQ(MM_GetDimName(back, 3, text), "Time");
    EXPECT_STREQ(MM_GetUnits(back, 0, text), "um");
    EXPECT_DOUBLE_EQ(MM_GetResolution(back, 0), 0.25);
    EXPECT_DOUBLE_EQ(MM_GetOrigin(back, 1), -3.5);
    EXPECT_DOUBLE_EQ(MM_GetGamma(back), 0.8);
    EXPECT_DOUBLE_EQ(MM_GetMapMax(back), MM_GetMapMax(image));
    EXPECT_STREQ(MM_GetGname(back, text), "Intensity");
    EXPECT_STREQ(MM_GetName(back, text), file.c_str());
    std::string readComment(MM_GetCommentSize(back) + 1, '\0');
    MM_ReadCommentExt(back, readComment.data(), uint32_t(readComment.size()));
    EXPECT_STREQ(readComment.c_str(), comment);
    ASSERT_EQ(MM_GetUserFieldSize(back), sizeof user);
    for (uint32_t p = 0; p < 6; ++p) {
        MM_VECTOR at{};
        MM_CalculateIndexVector(p, &at, &s);
        MM_STAMP a{}, b{};
        MM_GetStamp(image, &a, at);
        MM_GetStamp(back, &b, at);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << p;
        EXPECT_TRUE(leaf(back, at) == leaf(image, at)) << p;
    }
}

TEST_F(TiffWriteImage, WithoutANamedChannelDimensionOneRecordComesBack) {
    const MM_VECTOR s = sizes({4, 3, 2});
    const MM_IMAGE_HANDLE image = patterned(s, MM_8_BIT_GREY);
    ASSERT_EQ(MM_SetChannelDim(image, 2), 1);
    for (uint32_t c = 0; c < 2; ++c) {
        const MM_VECTOR at = {{0, 0, c}};
        MM_SetChannelName(image, int32_t(c), c ? "GFP" : "DAPI");
        MM_SetChannelMapMax(image, at, 100.0 + c);
        MM_SetChannelHistoMax(image, at, 200.0 + c);
    }
    const fs::path file = dir_.path() / "channels.tif";
    ASSERT_EQ(WriteTIF(file.c_str(), image), 1);
    const MM_IMAGE_HANDLE back = ReadTIF(file.c_str());
    ASSERT_NE(back, 0u);
    // The header carries no channel dimension: one record applies, to
    // channel 0 of the whole image.
    char name[64] = {};
    MM_GetChannelName(back, 0, name);
    EXPECT_STREQ(name, "DAPI");
    double v = 0;
    MM_GetChannelMapMax(back, MM_VECTOR{}, &v);
    EXPECT_DOUBLE_EQ(v, 100.0);
}

TEST_F(TiffWriteImage, OnePlaneFilesAreNamedAfterTheirIndices) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const MM_VECTOR s = sizes({6, 4, 1, 3, 2});
    const MM_IMAGE_HANDLE image = patterned(s, MM_16_BIT_GREY);
    MM_SetDimName(image, 3, "Time");
    MM_SetDimName(image, 4, "wavelength");
    const char comment[] = "note";
    MM_WriteComment(image, comment, sizeof comment);
    const uint8_t user[3] = {9, 8, 7};
    MM_WriteUserField(image, user, sizeof user);
    ASSERT_EQ(WriteTIFSNG((dir_.path() / "cells.TIF").c_str(), image), 1) << imgio::lastErrorText();
    for (uint32_t w = 0; w < 2; ++w)
        for (uint32_t t = 0; t < 3; ++t) {
            char name[64];
            std::snprintf(name, sizeof name, "cells_w%04u_t%04u.tif", w, t);
            EXPECT_TRUE(fs::exists(dir_.path() / name)) << name;
        }
    EXPECT_FALSE(fs::exists(dir_.path() / "cells.TIF"));
    const Written with = askWrittenOracle(dir_.path() / "cells_w0001_t0002.tif", dir_.path());
    EXPECT_TRUE(with.has("page 0 subfile 2"));
    EXPECT_TRUE(with.has("comment note"));
    EXPECT_TRUE(with.has("user 090807"));
    EXPECT_EQ(with.line("dim 3 "), "dim 3 Time 1 0.0 1.0 -");
    EXPECT_TRUE(with.has("stamp 0 "));
    EXPECT_TRUE(with.has("extra 0 "));
    EXPECT_TRUE(testsupport::readFile(dir_.path() / "page_0.bin") ==
                leaf(image, MM_VECTOR{{0, 0, 0, 2, 1}}));

    ASSERT_EQ(WriteTIFSNGNoMeta((dir_.path() / "bare.tiff").c_str(), image), 1);
    const Written bare = askWrittenOracle(dir_.path() / "bare_w0000_t0001.tif", dir_.path());
    EXPECT_FALSE(bare.has("comment"));
    EXPECT_FALSE(bare.has("user"));
    EXPECT_TRUE(bare.has("header length 1454"));
    EXPECT_TRUE(bare.has("stamp 0 "));
    EXPECT_TRUE(bare.has("extra 0 "));

    const MM_IMAGE_HANDLE one = patterned(sizes({5, 5}), MM_8_BIT_GREY);
    ASSERT_EQ(WriteTIFSNG((dir_.path() / "single.img").c_str(), one), 1);
    EXPECT_TRUE(fs::exists(dir_.path() / "single.img.tif"));
    const MM_IMAGE_HANDLE series = patterned(sizes({5, 5, 1, 2}), MM_8_BIT_GREY);
    MM_SetDimName(series, 3, "channel");
    ASSERT_EQ(WriteTIFSNG((dir_.path() / "run.img").c_str(), series), 1);
    EXPECT_TRUE(fs::exists(dir_.path() / "run.img_o0001.tif"));
}

// A plane of a file of several: the slice readers take the plane at the
// position, and the buffer reader writes that one plane and nothing more.
TEST_F(TiffWriteImage, SliceReadersTakeThePlaneAtThePosition) {
    const MM_VECTOR s = sizes({10, 6, 3});
    const MM_IMAGE_HANDLE image = patterned(s, MM_16_BIT_GREY);
    const fs::path file = dir_.path() / "three.tif";
    ASSERT_EQ(WriteTIF(file.c_str(), image), 1);
    MM_VECTOR at = {{0, 0, 2}};
    const MM_IMAGE_HANDLE slice = ReadTIFSlice(file.c_str(), &at);
    ASSERT_NE(slice, 0u) << imgio::lastErrorText();
    EXPECT_TRUE(leaf(slice, MM_VECTOR{}) == leaf(image, at));
    at.Position[2] = 1;
    const std::string plane = leaf(image, at);
    std::string buffer(plane.size() * 2, '\x7E');
    ASSERT_EQ(ReadTIFSliceData(file.c_str(), &at, buffer.data()), 1);
    EXPECT_TRUE(buffer.substr(0, plane.size()) == plane);
    EXPECT_EQ(buffer.substr(plane.size()), std::string(plane.size(), '\x7E'));
}

// A header that says 8-bit grey over 16-bit rows: the rows decide, so the
// image keeps every byte of its pixels.
TEST_F(TiffWriteImage, AHeaderNarrowerThanThePixelsIsNotTaken) {
    const MM_IMAGE_HANDLE image = patterned(sizes({12, 4}), MM_16_BIT_GREY);
    const fs::path file = dir_.path() / "narrow.tif";
    ASSERT_EQ(WriteTIF(file.c_str(), image), 1);
    std::string bytes = testsupport::readFile(file);
    uint32_t dir;
    std::memcpy(&dir, bytes.data() + 4, 4);
    uint16_t count;
    std::memcpy(&count, bytes.data() + dir, 2);
    bool patched = false;
    for (uint16_t i = 0; i < count; ++i) {
        const char* e = bytes.data() + dir + 2 + 12 * i;
        uint16_t tag;
        uint32_t at;
        std::memcpy(&tag, e, 2);
        std::memcpy(&at, e + 8, 4);
        if (tag == 34361) {
            bytes[at + 283] = static_cast<char>(MM_8_BIT_GREY);
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    testsupport::writeFile(file, bytes);
    const MM_IMAGE_HANDLE back = ReadTIF(file.c_str());
    ASSERT_NE(back, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetImageType(back), MM_16_BIT_GREY);
    EXPECT_TRUE(leaf(back, MM_VECTOR{}) == leaf(image, MM_VECTOR{}));
}

TEST_F(TiffWriteImage, FindDimByPrefix) {
    const MM_IMAGE_HANDLE image = patterned(sizes({2, 2, 1, 1, 1}), MM_8_BIT_GREY);
    MM_SetDimName(image, 2, "z");
    MM_SetDimName(image, 3, "Time");
    MM_SetDimName(image, 4, "Wavelength");
    const struct {
        const char* prefix;
        int32_t dim;
    } cases[] = {{"wav", 4}, {"t", 3}, {"TIME", 3}, {"Z", 2}, {"timer", -1}, {"q", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FindDimByPrefix(c.prefix, image), c.dim) << c.prefix;
}

// A stack's plain planes go from the leaves' files to the file by the
// system; the file is the same byte for byte whichever way a leaf's bytes
// take: through its file (a leaf written, one never made giving zeros, the
// leaves of an image ReadTIF has just made, never mapped here) or through a
// view locked here while it is written; libtiff and tifffile read the
// pixels back. In the disk store and in the store without folder, whose
// leaves lie on another file system than the file.
class TiffPlanesSentBySystem : public testsupport::DiskStoreTest,
                               public ::testing::WithParamInterface<bool> {
protected:
    TiffPlanesSentBySystem() : DiskStoreTest(false, GetParam()) {}
};

// WriteTIF of the image to `path`, with every leaf locked here meanwhile
// when `viaViews`; 1 when written.
int32_t writeTIF(MM_IMAGE_HANDLE image, const fs::path& path, bool viaViews) {
    std::vector<MM_HANDLE> locked;
    for (uint32_t p = 0; viaViews && p < MM_GetSize(image, 2); ++p) {
        const MM_HANDLE leaf = MM_GetData(image, MM_VECTOR{{0, 0, p}});
        if (MM_Lock(leaf, 0) != nullptr)
            locked.push_back(leaf);
    }
    const int32_t written = WriteTIF(path.c_str(), image);
    for (const MM_HANDLE leaf : locked)
        MM_Unlock(leaf, MM_UNLOCK_READ);
    return written;
}

// tifffile reads the 16-bit stack in the file as `pixels` (planes of
// `height` rows), which are put in `raw` for it.
void expectTifffileReads(const fs::path& file, const std::vector<uint16_t>& pixels, uint32_t planes,
                         uint32_t height, const fs::path& raw) {
    testsupport::writeFile(
        raw, std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 2));
    const auto r = testsupport::runPython(
        R"PY(
import sys
import numpy as np
import tifffile
read = tifffile.imread(sys.argv[1])
want = np.fromfile(sys.argv[2], dtype="<u2").reshape(int(sys.argv[3]), int(sys.argv[4]), -1)
print(read.shape == want.shape and read.dtype == np.uint16 and bool((read == want).all()))
)PY",
        {file.string(), raw.string(), std::to_string(planes), std::to_string(height)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "True\n") << file;
}

TEST_P(TiffPlanesSentBySystem, FilesEqualWhicheverWayTheLeavesTake) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_TOOL("tiffcmp");
    const uint32_t width = 301, height = 97, planes = 4;
    const MM_IMAGE_HANDLE image =
        MM_CreateDefoliatedNDIM(sizes({width, height, planes}), MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    ASSERT_EQ(MM_SetDimName(image, 2, "z"), 1);
    std::vector<uint16_t> pixels(size_t{width} * height * planes, 0);
    for (uint32_t p = 0; p < planes; ++p) {
        if (p == 2)
            continue; // never made: the file holds zeros
        uint16_t* plane = pixels.data() + size_t{width} * height * p;
        for (size_t i = 0; i < size_t{width} * height; ++i)
            plane[i] = static_cast<uint16_t>(p * 9001 + i * 37);
        const MM_VECTOR at = {{0, 0, p}};
        ASSERT_EQ(MM_WriteBufferToLeaf(image, at, plane, width * height * 2), 1);
    }
    const fs::path viaFiles = dir_.path() / "files.tif", viaViews = dir_.path() / "views.tif",
                   resaved = dir_.path() / "resaved.tif",
                   resavedViaViews = dir_.path() / "resaved_views.tif",
                   expected = dir_.path() / "pixels.raw";
    ASSERT_EQ(writeTIF(image, viaFiles, false), 1) << imgio::lastErrorText();
    ASSERT_EQ(writeTIF(image, viaViews, true), 1) << imgio::lastErrorText();
    EXPECT_TRUE(testsupport::readFile(viaViews) == testsupport::readFile(viaFiles));

    // The image just read carries the file's name: its own files compare.
    const MM_IMAGE_HANDLE opened = ReadTIF(viaFiles.c_str());
    ASSERT_NE(opened, 0u) << imgio::lastErrorText();
    ASSERT_EQ(writeTIF(opened, resaved, false), 1) << imgio::lastErrorText();
    ASSERT_EQ(writeTIF(opened, resavedViaViews, true), 1) << imgio::lastErrorText();
    EXPECT_TRUE(testsupport::readFile(resavedViaViews) == testsupport::readFile(resaved));
    expectTiffinfoAccepts(resaved);
    EXPECT_EQ(testsupport::run({"tiffcmp", viaFiles.string(), resaved.string()}).exitCode, 0);

    for (const fs::path& file : {viaFiles, resaved})
        expectTifffileReads(file, pixels, planes, height, expected);
}

// Stacks whose planes are read ahead in parts while the planes before are
// written: planes larger than a part, and small planes many to a part with
// parts ending inside them. tifffile reads every pixel back, and a save
// of the image ReadTIF makes of the file (its leaves never mapped here)
// holds the same planes and fields for libtiff. The space each plane is
// given before its bytes come is all taken by them: none is held past the
// file's end.
TEST_P(TiffPlanesSentBySystem, LargeAndSmallPlanesReadBack) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_TOOL("tiffcmp");
    const struct { uint32_t width, height, planes; } stacks[] = {{1537, 1400, 3}, {301, 97, 150}};
    for (const auto& st : stacks) {
        SCOPED_TRACE(st.planes);
        const MM_IMAGE_HANDLE image =
            MM_CreateDefoliatedNDIM(sizes({st.width, st.height, st.planes}), MM_16_BIT_GREY, 0);
        ASSERT_NE(image, 0u);
        ASSERT_EQ(MM_SetDimName(image, 2, "z"), 1);
        const size_t planePixels = size_t{st.width} * st.height;
        std::vector<uint16_t> pixels(planePixels * st.planes);
        for (uint32_t p = 0; p < st.planes; ++p) {
            uint16_t* plane = pixels.data() + planePixels * p;
            for (size_t i = 0; i < planePixels; ++i)
                plane[i] = static_cast<uint16_t>(p * 7919 + i * 13 + i / 4099);
            ASSERT_EQ(MM_WriteBufferToLeaf(image, MM_VECTOR{{0, 0, p}}, plane,
                                           static_cast<uint32_t>(planePixels * 2)),
                      1);
        }
        const fs::path file = dir_.path() / "stack.tif", resaved = dir_.path() / "resaved.tif",
                       expected = dir_.path() / "stack.raw";
        ASSERT_EQ(WriteTIF(file.c_str(), image), 1) << imgio::lastErrorText();
        const MM_IMAGE_HANDLE opened = ReadTIF(file.c_str());
        ASSERT_NE(opened, 0u) << imgio::lastErrorText();
        ASSERT_EQ(WriteTIF(resaved.c_str(), opened), 1) << imgio::lastErrorText();
        EXPECT_EQ(testsupport::run({"tiffcmp", file.string(), resaved.string()}).exitCode, 0);
        for (const fs::path& written : {file, resaved}) {
            struct stat st {};
            ASSERT_EQ(::stat(written.c_str(), &st), 0);
            // A block of the medium's extent tree may come on top.
            EXPECT_LE(uint64_t(st.st_blocks) * 512,
                      (uint64_t(st.st_size) + 4095) / 4096 * 4096 + uint64_t{64} * 1024)
                << written;
        }
        expectTifffileReads(file, pixels, st.planes, st.height, expected);
        MM_DeleteImage(opened);
        MM_DeleteImage(image);
    }
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, TiffPlanesSentBySystem, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Disk" : "WithoutFolder";
                         });

// Writes that cannot succeed: a type without a layout, a folder that is a
// file, a read-only medium, a disk that fills in the middle of the file.
// Each gives its code and leaves no file behind.
TEST_F(TiffWriteImage, FailedWritesLeaveNoFile) {
    const MM_IMAGE_HANDLE grey = patterned(sizes({64, 64, 8}), MM_16_BIT_GREY);
    const MM_IMAGE_HANDLE wide = create(sizes({4, 4}), MM_64_BIT_GREY);
    ASSERT_NE(wide, 0u);

    const fs::path typed = dir_.path() / "typed.tif";
    imgio::resetLastError();
    EXPECT_EQ(WriteTIF(typed.c_str(), wide), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0x603);
    EXPECT_NE(imgio::lastErrorText().find("64"), std::string::npos) << imgio::lastErrorText();
    EXPECT_FALSE(fs::exists(typed));

    testsupport::writeFile(dir_.path() / "plain", "a file");
    const fs::path through = dir_.path() / "plain" / "x.tif";
    imgio::resetLastError();
    EXPECT_EQ(WriteTIF(through.c_str(), grey), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0x601);

    const fs::path readOnly = dir_.path() / "ro.tif";
    imgio::failNextCreation(EROFS);
    imgio::resetLastError();
    EXPECT_EQ(WriteTIF(readOnly.c_str(), grey), 0);
    EXPECT_EQ(imgio::lastErrorCode(), 0x609);
    EXPECT_EQ(imgio::lastErrorText(),
              "WriteTIF\nCan't open file 'ro.tif'. Is disk write protected?");
    EXPECT_FALSE(fs::exists(readOnly));

    // The disk fills within a plane of a few bytes, within one larger than
    // the parts read ahead at a time, and within the first plane.
    const MM_IMAGE_HANDLE large = patterned(sizes({1537, 1400, 3}), MM_16_BIT_GREY);
    const struct {
        MM_IMAGE_HANDLE image;
        rlim_t room;
    } fills[] = {{grey, 20000}, {large, 6000000}, {large, 300000}};
    for (const auto& f : fills) {
        SCOPED_TRACE(f.room);
        const fs::path full = dir_.path() / "full.tif";
        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = f.room;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        imgio::resetLastError();
        const int32_t written = WriteTIF(full.c_str(), f.image);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(imgio::lastErrorCode(), 0x603);
        EXPECT_FALSE(fs::exists(full));
    }
    // A save after them writes the whole file.
    const fs::path after = dir_.path() / "after.tif";
    ASSERT_EQ(WriteTIF(after.c_str(), large), 1) << imgio::lastErrorText();
    const MM_IMAGE_HANDLE back = ReadTIF(after.c_str());
    ASSERT_NE(back, 0u) << imgio::lastErrorText();
    for (uint32_t p = 0; p < 3; ++p)
        EXPECT_TRUE(leaf(back, MM_VECTOR{{0, 0, p}}) == leaf(large, MM_VECTOR{{0, 0, p}})) << p;
}

} // namespace tiffwriteimage

// Files written through the engine, one per plane layout, judged by
// libtiff's tools (tiffinfo -D, tiffdump, tiffcp) and tifffile.
#include "tiff_directory_setup.h"
#include "tiff_engine.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace tiff_write_test {

using namespace imgio;
namespace fs = std::filesystem;

struct Layout {
    const char* name;
    int32_t type;
    uint32_t bytesPerPixel;
    bool lzw;
    uint16_t bits, samples, photometric, predictor, sampleFormat;
    uint32_t rowsPerStrip; // for the 300-pixel-wide planes written here
};

constexpr uint32_t kWidth = 300, kHeight = 37, kPlanes = 3;

const Layout kLayouts[] = {
    {"grey8", MM_8_BIT_GREY, 1, false, 8, 1, 3, 1, 1, 27},
    {"binary8_lzw", MM_8_BIT_BINARY, 1, true, 8, 1, 3, 2, 1, 27},
    {"grey12", MM_12_BIT_GREY, 2, false, 16, 1, 1, 1, 1, 13},
    {"grey16_lzw", MM_16_BIT_GREY, 2, true, 16, 1, 1, 2, 1, 13},
    {"grey32_lzw", MM_32_BIT_GREY, 4, true, 32, 1, 1, 1, 1, 6},
    {"float32", MM_32_BIT_FLOAT, 4, false, 32, 1, 1, 1, 3, 6},
    {"float32_lzw", MM_32_BIT_FLOAT, 4, true, 32, 1, 1, 1, 3, 6},
    {"colour24", MM_24_BIT_COLOUR, 3, false, 8, 3, 2, 1, 1, 9},
    {"colour24_lzw", MM_24_BIT_COLOUR, 3, true, 8, 3, 2, 1, 1, 9},
    {"colour32_lzw", MM_32_BIT_COLOUR, 4, true, 8, 4, 2, 1, 1, 6},
};

std::string planeBytes(const Layout& l, uint32_t plane) {
    std::string p(static_cast<size_t>(kWidth) * kHeight * l.bytesPerPixel, '\0');
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<char>((i * 31 + plane * 7 + (i / 97) * 3) & 0xFF);
    return p;
}

enum class Rows { OneByOne, WholePlanes };

// Writes the planes in the writers' order: file-wide tags first, then per
// plane the stamp, set-up, subfile type, directory, rows and strip tables.
// Whole planes go in one write where the engine takes them so, else row by
// row; `wholePlanesTaken` counts the planes it took.
void writeFile(const fs::path& path, const Layout& l, const std::string& description,
               Rows rows = Rows::OneByOne, uint32_t* wholePlanesTaken = nullptr) {
    tifLzwFlag() = l.lzw ? 1 : 0;
    TifHandle* h = TIFCreate(path.c_str(), 1);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> header(kMMHeaderSize, 0);
    header[3] = static_cast<uint8_t>(l.type);
    std::memcpy(header.data() + 4, "plane image", 11);
    TIFSetTag(h, 34361, header.data());
    if (!description.empty())
        TIFSetTag(h, 270, description.c_str());
    const char user[3] = {'u', 's', 'r'};
    TIFSetTag(h, 34386, static_cast<const void*>(user), 3u);
    const std::vector<uint8_t> extra = buildMMExtra({{9, 0, 255, 1, 254, "DAPI"}});
    TIFSetTag(h, 34363, static_cast<const void*>(extra.data()),
              static_cast<uint32_t>(extra.size()));
    RGBQUAD lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                  static_cast<uint8_t>(i / 2), 0};
    for (uint32_t plane = 0; plane < kPlanes; ++plane) {
        double stamp[8] = {static_cast<double>(plane)};
        TIFSetTag(h, 34362, static_cast<const void*>(stamp));
        setDirectoryFieldsFor(*h, {l.type, kWidth, kHeight, lut});
        TIFSetTag(h, 254, plane == 0 ? 0 : 2);
        ASSERT_EQ(TIFWriteCheck(*h), 1);
        ASSERT_EQ(TIFWriteDirectory(*h), 1);
        const std::string pixels = planeBytes(l, plane);
        const size_t rowBytes = static_cast<size_t>(kWidth) * l.bytesPerPixel;
        const int whole =
            rows == Rows::WholePlanes
                ? TIFWritePlainPlane(*h, reinterpret_cast<const uint8_t*>(pixels.data()), kHeight)
                : -1;
        ASSERT_NE(whole, 0);
        if (whole == 1 && wholePlanesTaken)
            ++*wholePlanesTaken;
        for (uint32_t r = 0; whole != 1 && r < kHeight; ++r)
            ASSERT_EQ(TIFWriteScanline(
                          *h, reinterpret_cast<const uint8_t*>(pixels.data()) + r * rowBytes, r, 0),
                      1);
        ASSERT_EQ(TIFRewriteStripTables(*h), 1);
        TIFFreeWrittenFields(*h);
        h->flags &= static_cast<uint16_t>(~kTifDirectoryChanged);
    }
    TIFClose(h);
    tifLzwFlag() = 0;
}

struct DumpEntry {
    int tag, type;
    uint64_t count;
    std::string values;
};

// tiffdump's entries per directory.
std::vector<std::vector<DumpEntry>> tiffdump(const fs::path& file) {
    const auto r = testsupport::run({"tiffdump", file.string()});
    std::vector<std::vector<DumpEntry>> dirs;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Directory ", 0) == 0) {
            dirs.emplace_back();
            continue;
        }
        // "Name (tag) TYPE (type) count<values>"; unknown tags are named by
        // their number, with the hex form in the parentheses.
        std::istringstream words(line);
        std::string name, tagText, typeName, typeText, rest;
        if (dirs.empty() || !(words >> name >> tagText >> typeName >> typeText) ||
            !std::getline(words, rest))
            continue;
        const size_t lt = rest.find('<');
        if (lt == std::string::npos || rest.back() != '>')
            continue;
        const int tag = std::isdigit(static_cast<unsigned char>(name[0]))
                            ? std::stoi(name)
                            : std::stoi(tagText.substr(1));
        dirs.back().push_back({tag, std::stoi(typeText.substr(1)),
                               std::stoull(rest.substr(1, lt - 1)),
                               rest.substr(lt + 1, rest.size() - lt - 2)});
    }
    return dirs;
}

class TiffWrite : public ::testing::TestWithParam<Layout> {};

TEST_P(TiffWrite, LibtiffReadsWhatTheEngineWrites) {
    TARVINE_REQUIRE_TOOL("tiffinfo");
    TARVINE_REQUIRE_TOOL("tiffdump");
    TARVINE_REQUIRE_TOOL("tiffcp");
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    const Layout& l = GetParam();
    testsupport::TempDir dir;
    const fs::path file = dir / "out.tif";
    writeFile(file, l, "a comment");

    // tiffinfo reads every directory and decodes every strip; only the
    // 768-entry ColorMap of wide samples, our private tags, Predictor and
    // the fourth sample of 32-bit colour (the layout has no ExtraSamples)
    // may be named.
    const auto info = testsupport::run({"tiffinfo", "-D", file.string()});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    std::istringstream warnings(info.err);
    std::string w;
    while (std::getline(warnings, w)) {
        // libtiff knows Predictor only with a codec that differences; the
        // layout writes Predictor 1 into uncompressed directories too.
        bool allowed = w.find("ColorMap") != std::string::npos ||
                       (!l.lzw && w.find("Unknown field with tag 317 ") != std::string::npos) ||
                       (l.samples == 4 && w.find("ExtraSamples") != std::string::npos);
        for (const char* tag : {"34361", "34362", "34363", "34386"})
            allowed = allowed ||
                      w.find(std::string("Unknown field with tag ") + tag) != std::string::npos;
        EXPECT_TRUE(allowed) << w;
    }

    // tiffdump: tags ascending; the first page alone carries the header,
    // description and channel records; every page a 768-entry colour map
    // when grey, rational resolutions, and strip offsets patched in.
    const auto dirs = tiffdump(file);
    ASSERT_EQ(dirs.size(), kPlanes);
    const std::string bytes = testsupport::readFile(file);
    for (size_t d = 0; d < dirs.size(); ++d) {
        std::map<int, DumpEntry> byTag;
        for (size_t i = 0; i < dirs[d].size(); ++i) {
            if (i) {
                EXPECT_LT(dirs[d][i - 1].tag, dirs[d][i].tag);
            }
            byTag[dirs[d][i].tag] = dirs[d][i];
        }
        EXPECT_EQ(std::stoi(byTag.at(254).values), d == 0 ? 0 : 2);
        EXPECT_EQ(byTag.at(258).count, l.samples);
        EXPECT_EQ(std::stoi(byTag.at(259).values), l.lzw ? 5 : 1);
        EXPECT_EQ(std::stoi(byTag.at(262).values), l.photometric);
        EXPECT_EQ(std::stoul(byTag.at(278).values), l.rowsPerStrip);
        EXPECT_EQ(std::stoi(byTag.at(317).values), l.predictor);
        EXPECT_EQ(std::stoi(byTag.at(339).values), l.sampleFormat);
        EXPECT_EQ(std::stoi(byTag.at(296).values), 3);
        EXPECT_EQ(byTag.at(282).type, 5);
        EXPECT_EQ(byTag.count(320), l.samples == 1 ? 1u : 0u);
        if (l.samples == 1) {
            EXPECT_EQ(byTag.at(320).count, 768u);
        }
        EXPECT_EQ(byTag.at(34362).count, 64u);
        EXPECT_EQ(byTag.count(34361), d == 0 ? 1u : 0u);
        EXPECT_EQ(byTag.count(270), d == 0 ? 1u : 0u);
        if (d == 0) {
            EXPECT_EQ(byTag.at(34361).count, 1454u);
            EXPECT_EQ(byTag.at(34386).count, 3u);
            EXPECT_EQ(byTag.at(34363).count, 92u);
            EXPECT_EQ(byTag.at(270).count, 10u);
        }
        EXPECT_EQ(byTag.at(273).count, (kHeight + l.rowsPerStrip - 1) / l.rowsPerStrip);
        std::istringstream offsets(byTag.at(273).values);
        std::string off;
        while (std::getline(offsets, off, ','))
            EXPECT_NE(std::stoul(off), 0u) << "strip offsets patched";
    }

    // Pixels: libtiff decodes our strips (tiffcp -c none), tifffile reads
    // the plain copy.
    const fs::path plain = dir / "plain.tif";
    ASSERT_EQ(testsupport::run({"tiffcp", "-c", "none", file.string(), plain.string()}).exitCode,
              0);
    const auto py = testsupport::runPython(
        "import sys, tifffile\n"
        "with tifffile.TiffFile(sys.argv[1]) as t:\n"
        "    sys.stdout.buffer.write(b''.join(p.asarray().tobytes() for p in t.pages))\n",
        {plain.string()});
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::string expected;
    for (uint32_t p = 0; p < kPlanes; ++p)
        expected += planeBytes(l, p);
    ASSERT_EQ(py.out.size(), expected.size());
    EXPECT_TRUE(py.out == expected) << "libtiff decodes other pixels";
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffWrite, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name);
                         });

// A plane handed over whole, in one write from the caller's memory, makes
// the file that row by row makes, byte for byte: for every layout stored
// unchanged (no compression), and also when the system takes each write
// only a few bytes at a time. Compressed layouts are left to the rows.
TEST(TiffWritePlainPlanes, MakeTheFileRowsMake) {
    testsupport::TempDir dir;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        writeFile(dir / "rows.tif", l, "text");
        uint32_t taken = 0;
        writeFile(dir / "whole.tif", l, "text", Rows::WholePlanes, &taken);
        EXPECT_EQ(taken, l.lzw ? 0u : kPlanes);
        capSystemWrites(7);
        writeFile(dir / "short.tif", l, "text", Rows::WholePlanes);
        capSystemWrites(0);
        const std::string rows = testsupport::readFile(dir / "rows.tif");
        EXPECT_TRUE(testsupport::readFile(dir / "whole.tif") == rows);
        EXPECT_TRUE(testsupport::readFile(dir / "short.tif") == rows);
    }
}

// Handles that change rows on the way (bits reversed, planes of separate
// samples) or have begun a plane row by row keep the rows' road: nothing
// is written by the whole-plane call.
TEST(TiffWritePlainPlanes, HandlesThatChangeRowsAreLeftToThem) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> plane(16 * 4 * 3, 7);
    const struct {
        const char* name;
        void (*set)(TifHandle&);
    } cases[] = {{"reversed bits", [](TifHandle& h) { TIFSetTag(&h, 266, 2); }},
                 {"separate samples",
                  [](TifHandle& h) {
                      TIFSetTag(&h, 277, 3u);
                      TIFSetTag(&h, 284, 2);
                  }},
                 {"rows begun", [](TifHandle& h) {
                      const uint8_t row[16] = {};
                      ASSERT_EQ(TIFWriteScanline(h, row, 0, 0), 1);
                  }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TifHandle* h = TIFCreate((dir / "left.tif").c_str(), 1);
        ASSERT_NE(h, nullptr);
        setDirectoryFieldsFor(*h, {MM_8_BIT_GREY, 16, 4, nullptr});
        ASSERT_EQ(TIFWriteCheck(*h), 1);
        ASSERT_EQ(TIFWriteDirectory(*h), 1);
        c.set(*h);
        const uint64_t before = h->io->size();
        EXPECT_EQ(TIFWritePlainPlane(*h, plane.data(), 4), -1);
        EXPECT_EQ(h->io->size(), before);
        h->mode = 0;
        TIFClose(h);
    }
}

// Offsets are 32-bit: a strip or a directory that would start or end past
// 4 GiB fails the write instead of wrapping. A sparse byte near 4 GiB moves
// the end of the file there cheaply.
TEST(TiffWriteLimits, NothingIsPlacedPastFourGiB) {
    testsupport::TempDir dir;
    TifHandle* h = TIFCreate((dir / "big.tif").c_str(), 1);
    ASSERT_NE(h, nullptr);
    setDirectoryFieldsFor(*h, {MM_8_BIT_GREY, 16, 2, nullptr});
    ASSERT_EQ(TIFWriteCheck(*h), 1);
    ASSERT_EQ(TIFWriteDirectory(*h), 1);
    ASSERT_TRUE(h->io->writeAt(0xFFFFFFF0ull, "x", 1));
    const uint8_t row[16] = {};
    EXPECT_EQ(TIFWriteScanline(*h, row, 0, 0), 1);
    EXPECT_EQ(TIFWriteScanline(*h, row, 1, 0), 1);
    EXPECT_EQ(TIFRewriteStripTables(*h), 0);
    const uint8_t plane[32] = {};
    h->currentStrip = kTifUnset;
    h->rawCount = 0;
    EXPECT_EQ(TIFWritePlainPlane(*h, plane, 2), 0);
    TIFFreeWrittenFields(*h);
    TIFSetTag(h, 254, 2);
    EXPECT_EQ(TIFWriteDirectory(*h), 0);
    h->flags &= static_cast<uint16_t>(~kTifDirectoryChanged);
    h->rawCount = 0;
    TIFClose(h);
}

// A full disk: the header goes to the system when the file is created, so
// a disk without room fails the creation, naming the header as the step.
TEST(TiffWriteLimits, AFullDiskFailsTheHeader) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TifCreateFailure failure = TifCreateFailure::None;
    EXPECT_EQ(TIFCreateReporting("/dev/full", 1, failure), nullptr);
    EXPECT_EQ(failure, TifCreateFailure::Header);
}

TEST(TiffWriteSetup, RowsPerStripAndResolution) {
    testsupport::TempDir dir;
    struct Case {
        int32_t type;
        uint32_t width;
        uint32_t rows;
    };
    const Case cases[] = {{MM_8_BIT_GREY, 9000, 1},
                          {MM_16_BIT_GREY, 512, 8},
                          {MM_24_BIT_COLOUR, 100, 27},
                          {MM_32_BIT_COLOUR, 5000, 1}};
    for (const Case& c : cases) {
        TifHandle* h = TIFCreate((dir / "s.tif").c_str(), 1);
        ASSERT_NE(h, nullptr);
        setDirectoryFieldsFor(*h, {c.type, c.width, 4, nullptr});
        EXPECT_EQ(h->dir.rowsPerStrip, c.rows) << c.width;
        EXPECT_FLOAT_EQ(h->dir.xResolution, 0.0001f);
        TIFClose(h);
    }
}

} // namespace tiff_write_test

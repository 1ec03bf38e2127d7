// Every TIFF sample of the repository's test data, read by the engine and
// judged by tifffile (tags) and by tifffile's reading of an uncompressed
// tiffcp copy (rows); or refused with the code its layout calls for.
#include "last_error.h"
#include "tiff_engine.h"
#include "tiff_test_data.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace tiff_samples_test {

namespace fs = std::filesystem;

// Opens the listed TIFF samples with the engine and compares the result with the output of a
// Python script, or checks the error code where a sample must be refused. The same two checks,
// checkTags for the directory and readAllRows for the pixels, then run over files that tiffcp
// makes on the spot. Both parameterized tests get their reference through askOracle, which parses
// the script's output, and then read rows.bin from a temporary folder. A handle holds one current
// directory, so tags and rows are compared before directoryCount moves it on.
enum class Expect { Rows, RowsFail, Code };

// Rows wants pixels equal to the reference, RowsFail wants a file that opens with the right tags
// but has a row that cannot be read, and Code wants TIFOpen itself to fail.
struct Sample {
    const char* file;
    Expect expect;
    // Read only when expect is Code; the other rows of the table leave it at 0.
    int32_t code = 0;
};

// What the engine makes of each sample. Tiles, deflate, JPEG and CCITT have
// no codec here; BigTIFF is not TIFF 6.0; 64-bit differencing has no
// predictor, so those rows fail.
const Sample kSamples[] = {
    {"image-rs/hpredict.tiff", Expect::Rows},
    {"image-rs/hpredict_packbits.tiff", Expect::Rows},
    {"image-rs/l1.tiff", Expect::Rows},
    {"image-rs/rgb32f_color.tiff", Expect::Rows},
    {"libtiff/32bpp-None.tiff", Expect::Rows},
    {"libtiff/deflate-last-strip-extra-data.tiff", Expect::Code, 0x602},
    {"libtiff/lzw-single-strip.tiff", Expect::Rows},
    {"libtiff/minisblack-1c-16b.tiff", Expect::Rows},
    {"libtiff/minisblack-1c-8b.tiff", Expect::Rows},
    {"libtiff/minisblack-2c-8b-alpha.tiff", Expect::Rows},
    {"libtiff/miniswhite-1c-1b.tiff", Expect::Rows},
    {"libtiff/palette-1c-1b.tiff", Expect::Rows},
    {"libtiff/palette-1c-4b.tiff", Expect::Rows},
    {"libtiff/palette-1c-8b.tiff", Expect::Rows},
    {"libtiff/quad-lzw-compat.tiff", Expect::Rows},
    {"libtiff/quad-tile.jpg.tiff", Expect::Code, 0x602},
    {"libtiff/rgb-3c-16b.tiff", Expect::Rows},
    {"libtiff/rgb-3c-8b.tiff", Expect::Rows},
    {"libtiff/test_float64_predictor2_be_lzw.tif", Expect::RowsFail},
    {"libtiff/test_float64_predictor2_le_lzw.tif", Expect::RowsFail},
    {"libtiff/test_ifd_loop_to_self.tif", Expect::Rows},
    {"libtiff/test_two_ifds.tif", Expect::Rows},
    {"pillow/10ct_32bit_128.tiff", Expect::Rows},
    {"pillow/12bit.cropped.tif", Expect::Rows},
    {"pillow/16bit.MM.cropped.tif", Expect::Rows},
    {"pillow/16bit.cropped.tif", Expect::Rows},
    {"pillow/16bit.deflate.tif", Expect::Code, 0x602},
    {"pillow/8bit.s.tif", Expect::Rows},
    {"pillow/compression.tif", Expect::Code, 0x602},
    {"pillow/copyleft.tiff", Expect::Rows},
    {"pillow/hopper_bigtiff.tif", Expect::Code, 0x604},
    {"pillow/hopper_gray_4bpp.tif", Expect::Rows},
    {"pillow/hopper_lzw.tif", Expect::Rows},
    {"pillow/multipage.tiff", Expect::Rows},
    {"pillow/tiff_16bit_RGB.tiff", Expect::Code, 0x602},
    {"pillow/tiff_16bit_RGBa.tiff", Expect::Rows},
    {"pillow/tiff_strip_planar_lzw.tiff", Expect::Rows},
    {"pillow/tiff_tiled_raw.tif", Expect::Code, 0x602},
    {"pillow/uint16_1_4660.tif", Expect::Rows},
    {"scitif/16923029b-after.tif", Expect::Rows},
    {"scitif/18622000.tif", Expect::Rows},
    {"scitif/fluo-3ch-8bit-composite.tif", Expect::Rows},
    {"scitif/TSeries-04142017-1215-1341_Cycle00001_Ch1_000082.ome.tif", Expect::Rows},
    {"sdt-python/ij.tif", Expect::Rows},
};

// Lets HandlePtr close the file on every way out of a test, including the early return of a failed
// ASSERT. unique_ptr skips the call for a null handle, as after a refused file.
struct CloseHandle {
    void operator()(imgio::TifHandle* h) const { imgio::TIFClose(h); }
};
using HandlePtr = std::unique_ptr<imgio::TifHandle, CloseHandle>;

struct Oracle {
    int pages = 0;
    // Values by TIFF tag number, in the order printed, so strip offsets and byte counts can be
    // compared index by index.
    std::map<int, std::vector<uint64_t>> tags;
    bool rows = false;
};

// Passes the TIFF file and the output folder to the script and parses what it prints. The first
// word picks the kind: "tag 273 8 1032" stores 8 and 1032 under 273, and "pages 2" sets pages to
// 2. Lines of other kinds are passed over.
Oracle askOracle(const fs::path& file, const fs::path& outdir) {
    const auto r = testsupport::runPython(
        testsupport::readFile(fs::path(TARVINE_SOURCE_DIR) / "imgio/tests/tiff_oracle.py"),
        {file.string(), outdir.string()});
    Oracle o;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "pages") {
            words >> o.pages;
        } else if (kind == "tag") {
            int code;
            words >> code;
            uint64_t v;
            // An entry comes into being only with its first value, so a tag printed without
            // numbers stays absent and no list in the map is empty.
            while (words >> v)
                o.tags[code].push_back(v);
        } else if (kind == "rows") {
            o.rows = true;
        }
    }
    return o;
}

// For tags that must be there: at() throws for a missing one, which fails the test. front() needs
// no check because askOracle stores no empty list.
uint64_t first(const Oracle& o, int code) {
    return o.tags.at(code).front();
}

// A failed ASSERT in here ends this function only; the calling test still goes on to the rows.
void checkTags(const imgio::TifHandle& h, const Oracle& o) {
    const imgio::TifDirectory& d = h.dir;
    EXPECT_EQ(d.imageWidth, first(o, 256));
    EXPECT_EQ(d.imageLength, first(o, 257));
    const auto optional = [&](int code, uint64_t actual) {
        if (o.tags.count(code)) {
            EXPECT_EQ(actual, first(o, code)) << "tag " << code;
        }
    };
    optional(258, d.bitsPerSample);
    optional(259, d.compression);
    optional(262, d.photometric);
    optional(277, d.samplesPerPixel);
    optional(339, d.sampleFormat);
    // With 4294967295 stored for an image of 128 rows, both sides become 128 and agree.
    if (o.tags.count(278)) {
        // tifffile cuts RowsPerStrip to the image length; the engine keeps it.
        EXPECT_EQ(std::min<uint64_t>(d.rowsPerStrip, d.imageLength),
                  std::min<uint64_t>(first(o, 278), d.imageLength));
    }
    // TIFF gives both tags the default 1, contiguous samples and no differencing, so the engine
    // must report 1 when the file lacks them.
    EXPECT_EQ(d.planarConfig, o.tags.count(284) ? first(o, 284) : 1);
    EXPECT_EQ(d.predictor, o.tags.count(317) ? first(o, 317) : 1);
    const std::vector<uint64_t>& offsets = o.tags.at(273);
    // The sizes must agree first, or the loop could index past the engine's list.
    ASSERT_EQ(d.stripOffsets.size(), offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(d.stripOffsets[i], offsets[i]) << i;
    if (o.tags.count(279)) {
        const std::vector<uint64_t>& counts = o.tags.at(279);
        ASSERT_EQ(d.stripByteCounts.size(), counts.size());
        for (size_t i = 0; i < counts.size(); ++i)
            EXPECT_EQ(d.stripByteCounts[i], counts[i]) << i;
    }
}

// All rows of the directory, sample plane after sample plane; false when a
// row fails.
bool readAllRows(imgio::TifHandle& h, std::string& out) {
    const imgio::TifDirectory& d = h.dir;
    // With planar configuration 2 each sample has its own plane, so three samples over 10 rows
    // take 30 reads; otherwise one read returns all samples of a row.
    const uint32_t planes = d.planarConfig == 2 ? d.samplesPerPixel : 1;
    std::string row(static_cast<size_t>(h.rowSize), '\0');
    for (uint32_t s = 0; s < planes; ++s)
        for (uint32_t r = 0; r < d.imageLength; ++r) {
            // The first failure ends the reading; out then holds just the rows before it.
            if (!imgio::TIFReadRow(h, reinterpret_cast<uint8_t*>(row.data()), r, s))
                return false;
            out += row;
        }
    return true;
}

// Starts at 1 because TIFOpen has already read the first directory. The loop ends only when
// TIFReadDirectory returns false, so a file whose directories form a loop relies on the engine to
// stop.
int directoryCount(imgio::TifHandle& h) {
    int n = 1;
    while (imgio::TIFReadDirectory(h))
        ++n;
    return n;
}

// Catches a file added to the test data without a row in the table. The opposite case, a row whose
// file is gone, fails in TiffSample's existence check.
TEST(TiffSamples, EverySampleHasAnExpectation) {
    const fs::path root = tiffTestData();
    std::set<std::string> listed;
    for (const Sample& s : kSamples)
        listed.insert(s.file);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().filename() == "SOURCES.md")
            continue;
        // generic_string gives forward slashes on every platform, as the names in kSamples are
        // written.
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        EXPECT_TRUE(listed.count(rel)) << rel << " has no row in kSamples";
    }
}

class TiffSample : public ::testing::TestWithParam<Sample> {};

TEST_P(TiffSample, ReadsAsTheOraclesDo) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_TOOL("tiffcp");
    const Sample& s = GetParam();
    const fs::path file = tiffTestData() / s.file;
    ASSERT_TRUE(fs::exists(file)) << file;
    // Clears any code an earlier test left, which could otherwise pass for this sample's refusal.
    imgio::resetLastError();
    const HandlePtr handle(imgio::TIFOpen(file.c_str()));
    imgio::TifHandle* h = handle.get();
    if (s.expect == Expect::Code) {
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(imgio::lastErrorCode(), s.code);
        return;
    }
    ASSERT_NE(h, nullptr) << imgio::lastErrorText();
    testsupport::TempDir dir;
    // The script's rows.bin lands in this folder, so dir has to live until the rows are compared.
    const Oracle o = askOracle(file, dir.path());
    checkTags(*h, o);
    std::string rows;
    const bool read = readAllRows(*h, rows);
    // Only the rows may fail here; the tags above and the page count below must still match.
    if (s.expect == Expect::RowsFail) {
        EXPECT_FALSE(read);
    } else {
        ASSERT_TRUE(read);
        ASSERT_TRUE(o.rows);
        const std::string expected = testsupport::readFile(dir.path() / "rows.bin");
        ASSERT_EQ(rows.size(), expected.size());
        // Compared as a bool so that a mismatch does not print the binary rows.
        EXPECT_TRUE(rows == expected) << "rows differ from the uncompressed copy";
    }
    // Comes last because counting leaves the handle past the first directory.
    EXPECT_EQ(directoryCount(*h), o.pages);
}

INSTANTIATE_TEST_SUITE_P(All, TiffSample, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                             // gtest wants unique names of letters, digits and underscores:
                             // "pillow/8bit.s.tif" becomes "pillow_8bit_s_tif". Two paths that
                             // differ only in punctuation would collide.
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Fixtures made now by libtiff from the samples: LZW with 16-bit and 8-bit
// differencing, PackBits, big-endian copies of compressed files (the
// predictor is undone in file order, then the samples are swapped), and
// strips of three rows.
struct Fixture {
    // Used unchanged as the gtest name, so it must be unique and keep to letters, digits and
    // underscores.
    const char* name;
    const char* source;
    std::vector<std::string> args;
};

const Fixture kFixtures[] = {
    {"lzw_pred_16", "pillow/16bit.cropped.tif", {"-c", "lzw:2"}},
    {"lzw_pred_16_mm", "pillow/16bit.cropped.tif", {"-B", "-c", "lzw:2"}},
    {"lzw_pred_rgb16_mm", "libtiff/rgb-3c-16b.tiff", {"-B", "-c", "lzw:2", "-r", "3"}},
    {"lzw_pred_rgba8", "libtiff/32bpp-None.tiff", {"-c", "lzw:2"}},
    {"lzw_float_mm", "pillow/10ct_32bit_128.tiff", {"-B", "-c", "lzw"}},
    {"packbits_16_mm", "pillow/16bit.cropped.tif", {"-B", "-c", "packbits"}},
    {"packbits_rgb", "libtiff/rgb-3c-16b.tiff", {"-c", "packbits", "-r", "3"}},
    {"none_mm_rows3", "pillow/16bit.cropped.tif", {"-B", "-c", "none", "-r", "3"}},
    {"lzw_bilevel", "libtiff/miniswhite-1c-1b.tiff", {"-c", "lzw", "-r", "7"}},
    {"lzw_planar", "pillow/copyleft.tiff", {"-c", "lzw:2", "-p", "separate"}},
};

class TiffFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(TiffFixture, ReadsAsTheOraclesDo) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    TARVINE_REQUIRE_TOOL("tiffcp");
    const Fixture& f = GetParam();
    testsupport::TempDir dir;
    const fs::path file = dir / "fixture.tif";
    std::vector<std::string> argv = {"tiffcp"};
    // tiffcp takes its options first, then the input, then the output: "tiffcp -B -c lzw:2 source
    // fixture.tif" for lzw_pred_16_mm.
    argv.insert(argv.end(), f.args.begin(), f.args.end());
    argv.push_back(tiffTestData(f.source).string());
    argv.push_back(file.string());
    ASSERT_EQ(testsupport::run(argv).exitCode, 0);
    const HandlePtr handle(imgio::TIFOpen(file.c_str()));
    ASSERT_NE(handle, nullptr) << imgio::lastErrorText();
    const Oracle o = askOracle(file, dir.path());
    checkTags(*handle, o);
    std::string rows;
    ASSERT_TRUE(readAllRows(*handle, rows));
    ASSERT_TRUE(o.rows);
    const std::string expected = testsupport::readFile(dir.path() / "rows.bin");
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_TRUE(rows == expected) << "rows differ from libtiff's";
}

INSTANTIATE_TEST_SUITE_P(Libtiff, TiffFixture, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             return std::string(info.param.name);
                         });

} // namespace tiff_samples_test

// Split saves: recognising the extract dimensions, the search for the
// dimensions to split along, part names, dated folders and the files.
#include "save_road_fixture.h"
#include "split_dims.h"
#include "split_save.h"

#include "file_progress.h"
#include "last_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace saveroadtest {

namespace fs = std::filesystem;

// Each case lists the names from dimension 2 up and the index that must be found. Upper and lower
// case both match, but near misses such as wavelengths, or time1 for time, do not. A match of size
// 1 is no extract dimension and also ends the search: z of size 1 followed by Z of size 6 gives
// nothing, not dimension 3.
TEST(SplitDims, NamesAreRecognisedWholeAndInOrder) {
    using imgio::TExtractImageDimensions;
    const struct {
        std::vector<std::pair<const char*, uint32_t>> dims; // dimensions 2, 3, ...
        imgio::EExtractDim which;
        int16_t index; // 0: not an extract dimension
    } cases[] = {
        {{{"Wavelength", 3}}, imgio::edWavelength, 2},
        {{{"wavelengths", 3}}, imgio::edWavelength, 0},
        {{{"colour", 3}}, imgio::edWavelength, 0},
        {{{"z", 4}, {"COL", 3}}, imgio::edWavelength, 3},
        {{{"wavelength", 1}, {"channel", 3}}, imgio::edWavelength, 0},
        {{{"wavelength", 1}, {"cha", 3}}, imgio::edWavelength, 0},
        {{{"lam", 2}}, imgio::edWavelength, 2},
        {{{"time1", 5}}, imgio::edTime, 0},
        {{{"time1", 5}}, imgio::edTime1, 2},
        {{{"z", 1}, {"Z", 6}}, imgio::edZ, 0},
        {{{"exwavelength", 2}}, imgio::edEmExWavelength, 2},
        {{{"emwavelength", 1}, {"exwavelength", 2}}, imgio::edEmExWavelength, 0},
        {{{"xy", 4}}, imgio::edField, 2},
        {{{"field", 4}}, imgio::edField, 0},
        {{{"depth", 600}}, imgio::edZ, 0},
    };
    for (const auto& c : cases) {
        imgio::SaveDimensions names;
        for (size_t i = 0; i < c.dims.size(); ++i) {
            // Dimensions 0 and 1 are the x and y of a plane, so names start at 2, which leaves
            // index 0 free to mean not found.
            names.names[2 + i] = c.dims[i].first;
            names.sizes[2 + i] = c.dims[i].second;
        }
        const TExtractImageDimensions dims(names);
        int16_t index = 0;
        int32_t size = 0;
        EXPECT_EQ(dims.GetDimInfo(c.which, &index, &size), c.index != 0) << c.dims[0].first;
        EXPECT_EQ(dims.Contains(c.which), c.index != 0);
        if (c.index != 0) {
            EXPECT_EQ(index, c.index) << c.dims[0].first;
            EXPECT_EQ(uint32_t(size), names.sizes[c.index]);
        }
    }
}

// The Select calls return whether the dimension is split afterwards, so switching time off and
// asking for the absent z both give false. Switching off goes back to present, not absent.
TEST(SplitDims, SelectionChangesPresentDimensionsOnly) {
    imgio::SaveDimensions names;
    names.names[2] = "time";
    names.sizes[2] = 4;
    const imgio::TExtractImageDimensions dims(names);
    imgio::TImageExtractSelection sel(dims);
    EXPECT_TRUE(sel.IsPresent(imgio::edTime));
    EXPECT_FALSE(sel.IsPresent(imgio::edZ));
    EXPECT_TRUE(sel.SelectTime(true));
    EXPECT_TRUE(sel.IsTimeSplit());
    EXPECT_FALSE(sel.SelectTime(false));
    EXPECT_EQ(sel.Get(imgio::edTime), imgio::esPresent);
    EXPECT_FALSE(sel.SelectZ(true));
    EXPECT_EQ(sel.Get(imgio::edZ), imgio::esAbsent);
}

// The sizes make 3 x 2 = 6 planes of 100 pixels. A plane costs a fixed 2048 or 1024 bytes plus its
// pixels as saved, so the save type counts too: 16-bit grey gives 6 * 2248 = 13488 with type 7 but
// 6 * 2148 = 12888 with type 14.
TEST(SplitDims, EstimateCountsTheBytesEachPixelTakes) {
    const uint32_t sizes[10] = {10, 10, 3, 2, 1, 1, 1, 1, 1, 1};
    const struct {
        int32_t pixel, save;
        double perPlane;
    } cases[] = {
        {MM_8_BIT_GREY, 7, 2048 + 100},        {MM_16_BIT_GREY, 7, 2048 + 200},
        {MM_16_BIT_GREY, 14, 2048 + 100},      {MM_32_BIT_GREY, 8, 2048 + 400},
        {MM_32_BIT_GREY, 14, 2048 + 100},      {MM_32_BIT_FLOAT, 7, 2048 + 400},
        {MM_64_BIT_FLOAT, 7, 2048 + 800},      {MM_48_BIT_COLOUR, 7, 2048 + 600},
        {MM_24_BIT_REVCOLOUR, 7, 1024 + 300},  {MM_32_BIT_COLOUR, 7, 1024 + 400},
        {MM_32_BIT_REVCOLOUR, 14, 1024 + 300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imgio::estimateSplitSize(c.pixel, sizes, c.save), 6 * c.perPlane)
            << c.pixel << " " << c.save;
}

TEST(SplitDims, BaseNamesLoseOnlyTiffEndings) {
    EXPECT_EQ(imgio::splitBaseName("/d/x.TIFF"), "/d/x");
    EXPECT_EQ(imgio::splitBaseName("/d/x.tif"), "/d/x");
    EXPECT_EQ(imgio::splitBaseName("/d/x.Tif"), "/d/x");
    EXPECT_EQ(imgio::splitBaseName("/d/x.dat"), "/d/x.dat");
    EXPECT_EQ(imgio::splitBaseName("/d/x"), "/d/x");
}

// Runs the two calls as a pair: check fills a Flags from a size limit, and save hands the same
// Flags back in the same argument order.
class SplitSave : public SaveRoadStore {
protected:
    // f is indexed by EExtractDim. The frame counts start at -1, which no test expects, so a check
    // that leaves them unwritten shows up.
    struct Flags {
        int32_t f[8] = {};
        int32_t framesTime = -1, framesTime1 = -1;
    };
    static int32_t check(MM_IMAGE_HANDLE h, uint64_t limit, int32_t saveType, Flags& out) {
        return FM_CheckImageDimsToSplit2(uint32_t(limit), uint32_t(limit >> 32), h, saveType,
                                         &out.f[0], &out.f[1], &out.f[2], &out.f[3], &out.f[4],
                                         &out.f[5], &out.f[6], &out.f[7], &out.framesTime,
                                         &out.framesTime1);
    }
    static int32_t save(const std::string& path, MM_IMAGE_HANDLE h, int32_t saveType,
                        const Flags& in) {
        return FM_SaveSplitImage2(path.c_str(), h, saveType, in.f[0], in.f[1], in.f[2], in.f[3],
                                  in.f[4], in.f[5], in.f[6], in.f[7], in.framesTime,
                                  in.framesTime1);
    }
    // The one dated folder under `parent`, holding the parts.
    static fs::path datedFolder(const fs::path& parent, const std::string& stem) {
        // The date and time in the name are not known beforehand, so the folder is found by its
        // stem; rfind at position 0 is a starts-with test. With no match the parent is returned
        // and the test can go on.
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(parent))
            if (e.is_directory() && e.path().filename().string().rfind(stem + "_", 0) == 0)
                found.push_back(e.path());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? parent : found[0];
    }
    static std::set<std::string> names(const fs::path& folder) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            out.insert(e.path().filename().string());
        return out;
    }
    static uint64_t estimate(MM_IMAGE_HANDLE h, int32_t saveType) {
        return uint64_t(imgio::EstimateSplitSize(h, saveType));
    }

    testsupport::TempDir out_;
};

// 6 wells x 4 fields x 50 z are 1200 planes of 2048 + 32 = 2080 bytes. A twentieth of the total is
// 60 planes: one well has 200 and is too big, one field of a well has 50 and fits, so z stays
// whole. A thirtieth is 40 planes, so z must be split as well.
TEST_F(SplitSave, WellsAndFieldsAtTwentyTimesTheLimitZAtThirty) {
    const MM_IMAGE_HANDLE h = image({4, 4, 6, 4, 50}, MM_16_BIT_GREY, {"well", "xy", "z"});
    ASSERT_EQ(estimate(h, 7), (2048u + 32u) * 1200u);
    Flags twenty;
    ASSERT_EQ(check(h, estimate(h, 7) / 20, 7, twenty), 1);
    EXPECT_EQ(std::vector<int32_t>(twenty.f, twenty.f + 8),
              (std::vector<int32_t>{1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(twenty.framesTime, 1);
    EXPECT_EQ(twenty.framesTime1, 1);
    Flags thirty;
    ASSERT_EQ(check(h, estimate(h, 7) / 30, 7, thirty), 1);
    EXPECT_EQ(std::vector<int32_t>(thirty.f, thirty.f + 8),
              (std::vector<int32_t>{1, 0, 1, 0, 0, 1, 0, 0}));
    // Not even one plane a file fits.
    Flags none;
    // 2000 bytes are less than the 2080 of a single plane. The call returns 0, yet the flags still
    // show all three dimensions as split.
    EXPECT_EQ(check(h, 2000, 7, none), 0);
    EXPECT_EQ(std::vector<int32_t>(none.f, none.f + 8),
              (std::vector<int32_t>{1, 0, 1, 0, 0, 1, 0, 0}));

    ASSERT_EQ(save((out_.path() / "run.tif").string(), h, 7, twenty), 1) << imgio::lastErrorText();
    const fs::path folder = datedFolder(out_.path(), "run");
    std::set<std::string> expected{"run.txt"};
    for (int e = 0; e < 6; ++e)
        for (int f = 0; f < 4; ++f) {
            char name[64];
            std::snprintf(name, sizeof name, "run_e%04d_f%04d.tif", e, f);
            expected.insert(name);
        }
    EXPECT_EQ(names(folder), expected);
    EXPECT_EQ(imgio::fileProgress().FileCount, 0);
    // Each part holds its well and field with all 50 planes of z.
    const MM_IMAGE_HANDLE part = ReadTIF((folder / "run_e0005_f0003.tif").c_str());
    ASSERT_NE(part, 0u);
    // Split dimensions stay in the part with size 1, so z is still dimension 4 there.
    EXPECT_EQ(MM_GetSize(part, 2), 1u);
    EXPECT_EQ(MM_GetSize(part, 3), 1u);
    EXPECT_EQ(MM_GetSize(part, 4), 50u);
    std::string source(32, '\0'), read(32, '\0');
    MM_VECTOR at{}, partAt{};
    // Well 5, field 3 of the source is position 0, 0 in the part; only z keeps its index. A plane
    // is 4 x 4 x 2 = 32 bytes.
    at.Position[2] = 5;
    at.Position[3] = 3;
    at.Position[4] = 17;
    partAt.Position[4] = 17;
    MM_ReadBufferFromLeaf(h, at, source.data(), 32);
    MM_ReadBufferFromLeaf(part, partAt, read.data(), 32);
    EXPECT_EQ(read, source);
}

TEST_F(SplitSave, LargeStacksSplitAlongZButNotAlongOtherNames) {
    // The header says 2048 x 2048 x 600: only the decision is asked for.
    const MM_IMAGE_HANDLE h = image({4, 4, 2}, MM_16_BIT_GREY, {"z"});
    // 600 planes of 8388608 + 2048 bytes are 5034393600, over the limit and also over 2^32: cut to
    // 32 bits the sum would be 739426304 and seem to fit. The pixels are still 4 x 4 x 2, so
    // nothing may be saved or read while these sizes stand.
    MM_SetSize(h, 0, 2048);
    MM_SetSize(h, 1, 2048);
    MM_SetSize(h, 2, 600);
    Flags z;
    EXPECT_EQ(check(h, 2097152000u, 7, z), 1);
    EXPECT_EQ(z.f[imgio::edZ], 1);
    MM_SetDimName(h, 2, "depth");
    Flags depth;
    EXPECT_EQ(check(h, 2097152000u, 7, depth), 0);
    EXPECT_EQ(std::count(depth.f, depth.f + 8, 0), 8);
    // One 8 MiB plane over a 1 MiB limit never fits.
    MM_SetDimName(h, 2, "z");
    Flags plane;
    EXPECT_EQ(check(h, 1u << 20, 7, plane), 0);
    EXPECT_EQ(plane.f[imgio::edZ], 1);
    // Gives the header back the sizes the pixels were made with before the test ends.
    for (int d = 0; d < 3; ++d)
        MM_SetSize(h, d, d < 2 ? 4 : 2);
}

TEST_F(SplitSave, TimePointsInBlocksOfWhatFits) {
    const MM_IMAGE_HANDLE h = image({4, 4, 100}, MM_16_BIT_GREY, {"time"});
    // One frame is 0.3 of the limit: three frames a file, 34 files.
    const uint64_t limit = uint64_t((2048 + 32) / 0.3);
    // The limit is 6933 bytes: three frames take 6240 and fit, four take 8320 and do not.
    Flags flags;
    ASSERT_EQ(check(h, limit, 7, flags), 1);
    EXPECT_EQ(flags.f[imgio::edTime], 1);
    EXPECT_EQ(flags.framesTime, 3);
    ASSERT_EQ(save((out_.path() / "x.dat").string(), h, 7, flags), 1) << imgio::lastErrorText();
    const fs::path folder = datedFolder(out_.path(), "x");
    const std::set<std::string> files = names(folder);
    // 34 parts and the text file. The number in a name counts blocks, not time points: 33 blocks
    // use 99 frames and t0033 holds the last one.
    EXPECT_EQ(files.size(), 35u);
    EXPECT_TRUE(files.count("x.dat_t0000.tif"));
    EXPECT_TRUE(files.count("x.dat_t0033.tif"));
    EXPECT_FALSE(files.count("x.dat_t0034.tif"));
    EXPECT_TRUE(files.count("x.txt"));
    const MM_IMAGE_HANDLE last = ReadTIF((folder / "x.dat_t0033.tif").c_str());
    ASSERT_NE(last, 0u);
    EXPECT_EQ(MM_GetSize(last, 2), 1u);
    const MM_IMAGE_HANDLE first = ReadTIF((folder / "x.dat_t0000.tif").c_str());
    ASSERT_NE(first, 0u);
    EXPECT_EQ(MM_GetSize(first, 2), 3u);
}

TEST_F(SplitSave, AnImageThatFitsIsOneFileWithoutDatedFolder) {
    const MM_IMAGE_HANDLE h = image({8, 8, 3}, MM_8_BIT_GREY, {"z"});
    Flags flags;
    // Three planes of 2048 + 64 bytes are 6336, far below 1 MiB. Success with no flag set means
    // that one file is enough.
    ASSERT_EQ(check(h, 1 << 20, 7, flags), 1);
    EXPECT_EQ(std::count(flags.f, flags.f + 8, 0), 8);
    EXPECT_EQ(flags.framesTime, 1);
    EXPECT_EQ(flags.framesTime1, 1);
    ASSERT_EQ(save((out_.path() / "one.TIFF").string(), h, 7, flags), 1);
    EXPECT_EQ(names(out_.path()), (std::set<std::string>{"one.tif", "one.txt"}));
}

// 8 frames of 2080 bytes do not fit in 6240, but this call has seven flags and one frame count,
// none of them for time1. It returns 1 with nothing set, so the answer alone does not tell a
// caller that time1 needs splitting.
TEST_F(SplitSave, TheOlderCheckCannotReportTime1) {
    const MM_IMAGE_HANDLE h = image({4, 4, 8}, MM_16_BIT_GREY, {"time1"});
    int32_t f[7] = {};
    int32_t frames = 0;
    EXPECT_EQ(FM_CheckImageDimsToSplit(3 * 2080, 0, h, 7, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                                       &f[6], &frames),
              1);
    EXPECT_EQ(std::count(f, f + 7, 0), 7);
    EXPECT_EQ(frames, 1);
    Flags two;
    ASSERT_EQ(check(h, 3 * 2080, 7, two), 1);
    EXPECT_EQ(two.f[imgio::edTime1], 1);
    // Three frames would come to exactly the limit, and the block is two: a file has to stay below
    // the limit.
    EXPECT_EQ(two.framesTime1, 2);
}

TEST_F(SplitSave, RefusedBeforeAnythingIsMade) {
    const MM_IMAGE_HANDLE h = image({4, 4, 6}, MM_16_BIT_GREY, {"time"});
    Flags zeroFrames;
    zeroFrames.f[imgio::edTime] = 1;
    zeroFrames.framesTime = 0;
    zeroFrames.framesTime1 = 1;
    EXPECT_EQ(save((out_.path() / "a.tif").string(), h, 7, zeroFrames), 0);
    // A dated path or a part name over 255 characters: code 1. The dated
    // path of <folder>/a.tif is <folder>/a_yyyymmdd_hhmmss/a.tif, 24 more
    // characters than the folder; a part adds "_t0005".
    Flags byTime = zeroFrames;
    byTime.framesTime = 1;
    const std::string root = out_.path().string() + "/";
    // A folder of 240 characters makes the dated path 264 long. With 229 that path is 253 and
    // passes, but the part name adds 6 and reaches 259.
    for (const size_t folderLength : {240u, 229u}) {
        const std::string path = root + std::string(folderLength - root.size(), 'd') + "/a.tif";
        EXPECT_EQ(save(path, h, 7, byTime), 0) << folderLength;
        EXPECT_EQ(FM_GetLastError(), 1) << folderLength;
        // Clears the code so that the next round cannot pass on the one left here.
        imgio::resetLastError();
    }
    EXPECT_TRUE(fs::is_empty(out_.path()));
}

} // namespace saveroadtest

/*
 * Tests the calculation through the exported functions, on images built in a store session. Pixel
 * bytes are copied into the planes, counted by the library and compared with numpy's count of the
 * same bytes. Further tests cover values beyond the 12-bit range, the state of the record after
 * each kind of failure, the progress reports and the empty record. The progress callbacks write to
 * vectors shared by all tests here, so a test clears them before it relies on their content.
 */
#include "histokit/histokit.h"
#include "platform/global_memory.h"

#include "store_session.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace histogram_calc_test {

using pixeltest::plane;

// Filled by the callbacks below, which get no test object to write to; the content outlives a
// single test.
std::vector<int> percents;
std::vector<std::string> messages;
int32_t OnPercent(int16_t p, void*) {
    percents.push_back(p);
    return 0;
}
int32_t OnText(const char* t, void*) {
    messages.emplace_back(t);
    return 0;
}

// Copies the counts out of the record's block. The block still belongs to the record, so the test
// has to free it.
std::vector<uint32_t> Counts(const HC_HistoData& record) {
    std::vector<uint32_t> out(record.NumberOfCountsInHistogram);
    const void* p = GlobalLock(record.Histogram);
    EXPECT_NE(p, nullptr);
    // EXPECT_NE does not end the function, so a failed lock needs its own check before the copy.
    if (p)
        std::memcpy(out.data(), p, out.size() * 4);
    GlobalUnlock(record.Histogram);
    return out;
}

class HistogramCalc : public pixeltest::StoreSession {
protected:
    // Callbacks and the allocation failure setting are global state. They are reset here so that a
    // test that stops early does not affect the next one.
    void TearDown() override {
        HC_RegisterProgressFunctions(nullptr, nullptr);
        platform::FailGlobalAllocation(-1);
        StoreSession::TearDown();
    }

    // Copies `bytes` into the planes of the image, one plane after another.
    void Fill(MM_IMAGE_HANDLE image, uint32_t planes, const std::string& bytes) {
        // Planes are taken to be equal in size: 600 bytes over 3 planes puts bytes 200 to 399 into
        // plane 1.
        const std::size_t each = bytes.size() / planes;
        for (uint32_t z = 0; z < planes; ++z) {
            const MM_HANDLE leaf = MM_GetData(image, plane(z));
            void* p = MM_Lock(leaf, 1);
            ASSERT_NE(p, nullptr);
            std::memcpy(p, bytes.data() + z * each, each);
            MM_Unlock(leaf, 1);
        }
    }

    // numpy's bincount of the raw little-endian pixels, all planes together.
    std::vector<uint32_t> Bincount(const std::string& bytes, int bits, uint32_t bins) {
        const auto raw = dir_ / "pixels.raw";
        const auto out = dir_ / "counts.raw";
        testsupport::writeFile(raw, bytes);
        // minlength pads the result with zeros up to the full number of bins, so it can be
        // compared whole with the record's counts. A value at or above bins would make it longer
        // and the comparison would fail.
        const auto r = testsupport::runPython(
            "import numpy as np, sys\n"
            "a = np.fromfile(sys.argv[1], dtype='<u2' if sys.argv[3] == '16' else np.uint8)\n"
            "np.bincount(a, minlength=int(sys.argv[4])).astype('<u4').tofile(sys.argv[2])\n",
            {raw.string(), out.string(), std::to_string(bits), std::to_string(bins)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::string c = testsupport::readFile(out);
        std::vector<uint32_t> counts(c.size() / 4);
        std::memcpy(counts.data(), c.data(), counts.size() * 4);
        return counts;
    }

    // Entry 2 of a position selects the plane, and both ends are included: Planes(0, 2) covers
    // three planes. The other entries stay 0.
    static MM_NDROI Planes(uint32_t first, uint32_t last) {
        MM_NDROI roi{};
        roi.v_StartIndex.Position[2] = first;
        roi.v_EndIndex.Position[2] = last;
        return roi;
    }
};

TEST_F(HistogramCalc, CountsEqualNumpyBincountForEachGreyTypeAndPlaneCount) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    struct Case {
        int type;
        uint32_t bins;
        uint32_t maxValue;
        uint32_t planes;
    };
    const Case cases[] = {{3, 256, 255, 1},   {3, 256, 255, 3},     {4, 4096, 4095, 1},
                          {4, 4096, 4095, 3}, {5, 65536, 65535, 1}, {5, 65536, 65535, 3}};
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 rng(39);
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", planes " + std::to_string(c.planes));
        const uint32_t w = 67, h = 45;
        const MM_IMAGE_HANDLE image = create(w, h, c.planes, c.type);
        ASSERT_NE(image, 0u);
        // 12-bit values take two bytes like 16-bit ones, so type 4 is also compared as 16-bit
        // data.
        const int bytesPerPixel = c.bins > 256 ? 2 : 1;
        std::string bytes(std::size_t{w} * h * c.planes * bytesPerPixel, '\0');
        std::uniform_int_distribution<uint32_t> value(0, c.maxValue);
        for (std::size_t i = 0; i < bytes.size() / bytesPerPixel; ++i) {
            // Clustered values, so some bins hold many counts and many none.
            const uint32_t v = (i % 5 == 0) ? 7 : value(rng) % (c.maxValue / 3 + 1);
            // Copies the low bytes of v, which come first only on a little-endian machine.
            std::memcpy(&bytes[i * bytesPerPixel], &v, bytesPerPixel);
        }
        Fill(image, c.planes, bytes);
        MM_NDROI roi = Planes(0, c.planes - 1);
        HC_HistoData record{};
        ASSERT_EQ(HC_CalculateHistogram(image, &roi, &record), 1);
        EXPECT_EQ(record.NumberOfCountsInHistogram, c.bins);
        EXPECT_EQ(record.FirstIndex, 0u);
        EXPECT_EQ(record.LastIndex, c.bins - 1);
        // The block is exactly four bytes per bin, such as 16384 bytes for 4096 bins.
        EXPECT_EQ(GlobalSize(record.Histogram), c.bins * 4u);
        const auto expected = Bincount(bytes, bytesPerPixel * 8, c.bins);
        const auto got = Counts(record);
        EXPECT_EQ(got, expected);
        // Values stay in the lower third of the range or thereabouts, 0 to 85 for 8 bits, so the
        // upper bins are empty and the minimum is 0.
        EXPECT_EQ(record.MinimumCount, *std::min_element(expected.begin(), expected.end()));
        EXPECT_EQ(record.MaximumCount, *std::max_element(expected.begin(), expected.end()));
        // The library has no release function, so each round frees its own block.
        GlobalFree(record.Histogram);
        MM_DeleteImage(image);
    }
}

TEST_F(HistogramCalc, RealMicroscopeImagesEqualNumpyBincount) {
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    struct Case {
        const char* file;
        int type;
        int bits;
        uint32_t bins;
    };
    const Case cases[] = {
        {"tiff/scitif/18622000.tif", 3, 8, 256},
        {"tiff/scitif/TSeries-04142017-1215-1341_Cycle00001_Ch1_000082.ome.tif", 5, 16, 65536}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto raw = dir_ / "image.raw";
        // Python decodes the image to raw little-endian pixels and prints width before height,
        // because the array's shape lists rows first.
        const auto r = testsupport::runPython(
            "import numpy as np, sys, tifffile\n"
            "a = tifffile.imread(sys.argv[1])\n"
            "a.astype('<u2' if a.dtype.itemsize == 2 else np.uint8).tofile(sys.argv[2])\n"
            "print(a.shape[1], a.shape[0])\n",
            {testsupport::testData(c.file).string(), raw.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        uint32_t w = 0, h = 0;
        ASSERT_EQ(std::sscanf(r.out.c_str(), "%u %u", &w, &h), 2);
        const std::string bytes = testsupport::readFile(raw);
        const MM_IMAGE_HANDLE image = create(w, h, 1, c.type);
        ASSERT_NE(image, 0u);
        Fill(image, 1, bytes);
        MM_NDROI roi = Planes(0, 0);
        HC_HistoData record{};
        ASSERT_EQ(HC_CalculateHistogram(image, &roi, &record), 1);
        // Both sides start from the same decoded bytes, so a difference points to the counting and
        // not to the decoding.
        EXPECT_EQ(Counts(record), Bincount(bytes, c.bits, c.bins));
        GlobalFree(record.Histogram);
    }
}

TEST_F(HistogramCalc, TwelveBitValuesAboveRangeCountInTheLastBin) {
    const MM_IMAGE_HANDLE image = create(4, 1, 1, 4);
    ASSERT_NE(image, 0u);
    // 4096 and 65535 do not fit in 12 bits. They join 4095 in the last bin, which makes 3 there,
    // and the value 3 is counted in its own bin.
    const uint16_t pixels[4] = {4095, 4096, 65535, 3};
    Fill(image, 1, std::string(reinterpret_cast<const char*>(pixels), sizeof pixels));
    MM_NDROI roi = Planes(0, 0);
    HC_HistoData record{};
    ASSERT_EQ(HC_CalculateHistogram(image, &roi, &record), 1);
    const auto counts = Counts(record);
    EXPECT_EQ(counts[4095], 3u);
    EXPECT_EQ(counts[3], 1u);
    GlobalFree(record.Histogram);
}

// Takes one record through the failures in the order in which CalculateHistogram can meet them:
// refused before any change, after the old block is freed, and in the middle of the planes. Each
// step builds on the record left by the one before.
TEST_F(HistogramCalc, RefusalsLeaveTheRecordInTheStatesOfEachFailure) {
    const MM_IMAGE_HANDLE grey = create(10, 10, 2, 3);
    ASSERT_NE(grey, 0u);
    MM_NDROI roi = Planes(0, 1);
    HC_HistoData record{};
    ASSERT_EQ(HC_CalculateHistogram(grey, &roi, &record), 1);
    // This copy also keeps the old handle, which is used further down to check that its block was
    // freed. Comparing records with memcmp works because the six uint32 fields leave no padding.
    const HC_HistoData before = record;
    const std::size_t blocks = platform::GlobalBlockCount();

    // Types without a histogram: the record keeps its block and values.
    for (int type : {2, 8, 9}) {
        const MM_IMAGE_HANDLE other = create(10, 10, 1, type);
        ASSERT_NE(other, 0u);
        MM_NDROI one = Planes(0, 0);
        EXPECT_EQ(HC_CalculateHistogram(other, &one, &record), 0);
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "type " << type;
    }
    EXPECT_EQ(HC_CalculateHistogram(0, &roi, &record), 0);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);

    // A recalculation replaces the block: one block alive, not two.
    ASSERT_EQ(HC_CalculateHistogram(grey, &roi, &record), 1);
    // The old block is freed before the new one is allocated, so the number of blocks stays the
    // same.
    EXPECT_EQ(platform::GlobalBlockCount(), blocks);
    // A size of 0 for the old handle shows that its block is gone.
    EXPECT_EQ(GlobalSize(before.Histogram), 0u);

    // Allocation failure: the old block is gone, Histogram is 0, the other
    // fields keep their values.
    HC_HistoData kept = record;
    // Makes the next allocation fail. The setting is used up by that call, as the calculation
    // further down gets its block again.
    platform::FailGlobalAllocation(0);
    EXPECT_EQ(HC_CalculateHistogram(grey, &roi, &record), 0);
    EXPECT_EQ(record.Histogram, 0u);
    // One block fewer: the old one was freed before the allocation failed.
    EXPECT_EQ(platform::GlobalBlockCount(), blocks - 1);
    kept.Histogram = 0;
    EXPECT_EQ(std::memcmp(&record, &kept, sizeof record), 0);

    // A region past the image's planes: new N and range, the counts of the
    // planes done, the old count range, last percent 20.
    record = HC_HistoData{};
    // Values the calculation would not produce by itself, so it shows if the count range is
    // written despite the failure.
    record.MinimumCount = 11;
    record.MaximumCount = 22;
    HC_RegisterProgressFunctions(nullptr, OnPercent);
    percents.clear();
    // The image has planes 0 and 1, so the first position succeeds and the second has no plane.
    MM_NDROI beyond = Planes(1, 2);
    EXPECT_EQ(HC_CalculateHistogram(grey, &beyond, &record), 0);
    EXPECT_EQ(record.NumberOfCountsInHistogram, 256u);
    EXPECT_EQ(record.LastIndex, 255u);
    EXPECT_EQ(record.MinimumCount, 11u);
    EXPECT_EQ(record.MaximumCount, 22u);
    // All 100 pixels of the 10 by 10 plane are 0, as nothing was written to it, and so they fall
    // in bin 0.
    EXPECT_EQ(Counts(record)[0], 100u); // plane 1 counted, plane 2 missing
    // 100 is missing, since it is reported only after the last plane and the count range are done.
    EXPECT_EQ(percents, (std::vector<int>{0, 20}));
    GlobalFree(record.Histogram);
}

TEST_F(HistogramCalc, ProgressGoesOnlyToRegisteredCallbacks) {
    const MM_IMAGE_HANDLE image = create(5, 5, 1, 3);
    ASSERT_NE(image, 0u);
    MM_NDROI roi = Planes(0, 0);
    HC_HistoData record{};
    // Earlier tests may have left entries in the shared vectors.
    percents.clear();
    messages.clear();
    // With no callbacks registered the calculation still has to succeed. The same record is used
    // three times and each call frees the block before it, so one GlobalFree at the end is enough.
    ASSERT_EQ(HC_CalculateHistogram(image, &roi, &record), 1);
    EXPECT_TRUE(percents.empty() && messages.empty());

    // The two callbacks are independent: with only the percent function set, no text arrives.
    HC_RegisterProgressFunctions(nullptr, OnPercent);
    ASSERT_EQ(HC_CalculateHistogram(image, &roi, &record), 1);
    EXPECT_EQ(percents, (std::vector<int>{0, 20, 100}));
    EXPECT_TRUE(messages.empty());

    HC_RegisterProgressFunctions(OnText, OnPercent);
    ASSERT_EQ(HC_CalculateHistogram(image, &roi, &record), 1);
    // percents is not cleared before this third run and holds two runs by now, so only the text is
    // compared.
    EXPECT_EQ(messages, (std::vector<std::string>{"Calculating Histogram"}));
    GlobalFree(record.Histogram);
}

// With N = 0 there are no counts to search, so the old values 5 and 6 must give way to the start
// values of the search. No image is needed, hence no store session.
TEST(HistogramMinMax, EmptyRecordGivesTheExtremeStartValues) {
    HC_HistoData record{};
    record.MinimumCount = 5;
    record.MaximumCount = 6;
    HC_CalculateHistogramMinMax(&record);
    EXPECT_EQ(record.MinimumCount, 4294967295u);
    EXPECT_EQ(record.MaximumCount, 0u);
}

} // namespace histogram_calc_test

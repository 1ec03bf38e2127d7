/*
 * Measures grey values along chains and compares each sample, its distance from the start, the
 * statistics and the histogram with values worked out by hand. The fixture fills a 20 x 12 image,
 * keeps a copy of its pixels and reads a profile's block back as pairs. The first test starts each
 * case with empty records; the second carries one profile and one histogram through all its calls,
 * so its steps depend on their order.
 */
#include "measure_support.h"

#include <cmath>
#include <cstring>
#include <numeric>

#include <gtest/gtest.h>

namespace chainprofiletest {

using measuretest::BlockValues;
using measuretest::Calibration;
using measuretest::Plane;

class ChainProfile : public measuretest::MeasureStore {
protected:
    void SetUp() override {
        MeasureStore::SetUp();
        image_ = Image(20, 12, 1, MM_8_BIT_GREY);
        ASSERT_NE(image_, 0u);
        std::vector<std::uint8_t> px(20 * 12);
        // 251 is prime and there are only 240 pixels, so each pixel gets a value of its own and a
        // sample from the wrong place can't match. Pixel (1, 5) is i = 101: 707 % 251 = 205.
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = std::uint8_t(i * 7 % 251);
        Fill(image_, px, 1);
        pixels_ = px;
    }

    std::uint8_t at(int x, int y) const { return pixels_[std::size_t(y) * 20 + x]; }

    // The block holds x and y in turn, two doubles a point, and NoPoints says how many are valid;
    // the block itself may be larger.
    std::vector<std::pair<double, double>> Points(const ROI_PROFILE& p) {
        const auto raw = BlockValues<double>(p.hProfile, std::size_t(p.NoPoints) * 2);
        std::vector<std::pair<double, double>> out;
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
            out.emplace_back(raw[i], raw[i + 1]);
        return out;
    }

    MM_IMAGE_HANDLE image_ = 0;
    // A copy of what SetUp wrote. StatisticsGrowthAndRefusals refills image_ without touching it,
    // so at() doesn't describe the image there.
    std::vector<std::uint8_t> pixels_;
};

// A horizontal, a diagonal and a calibrated chain (and one whose unit
// texts differ, which stays in pixels): x the distance travelled, in
// calibrated units when both units agree, y the pixel under each position.
TEST_F(ChainProfile, DistancesAndValuesAlongTheFirstSegment) {
    const double r2 = std::sqrt(2.0);
    struct Case {
        const char* name;
        std::vector<POINT> points;
        ROI_CALIBRATION cal;
        std::vector<double> x;
        // Runs parallel to x and must be as long: the loop indexes both, but only the length of x
        // is checked.
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {"horizontal",
         {{0, 5}, {4, 5}},
         Calibration(1, 1, "", ""),
         {0, 1, 2, 3, 4},
         {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
        {"diagonal",
         {{0, 0}, {2, 2}},
         Calibration(1, 1, "", ""),
         {0, r2, 2 * r2},
         {{0, 0}, {1, 1}, {2, 2}}},
        {"calibrated",
         {{0, 5}, {4, 5}},
         Calibration(0.5, 0.5, "um", "um"),
         {0, 0.5, 1, 1.5, 2},
         {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
        {"unit texts differ",
         {{0, 5}, {4, 5}},
         Calibration(0.5, 0.5, "um", "nm"),
         {0, 1, 2, 3, 4},
         {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pts = c.points;
        const std::uint32_t chain =
            Owned(ROI_CreateChainFromPoints(pts.data(), int(pts.size()), 0));
        ROI_CALIBRATION cal = c.cal;
        ROI_PROFILE profile{};
        // PlotColour and PlotNumber belong to the caller; the checks below expect them back
        // unchanged.
        profile.PlotColour = 0x123456;
        profile.PlotNumber = 9;
        HC_HistoData histogram{};
        MM_VECTOR v = Plane(0);
        ASSERT_EQ(ROI_CalculateChainProfile(image_, &v, chain, &cal, &profile, &histogram), 1);
        Owned(profile.hProfile);
        Owned(histogram.Histogram);
        const auto points = Points(profile);
        ASSERT_EQ(points.size(), c.x.size());
        double sum = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].first, c.x[i], 1e-12);
            EXPECT_EQ(points[i].second, at(c.pixels[i].first, c.pixels[i].second));
            sum += points[i].second;
        }
        EXPECT_EQ(double(profile.ySum), sum);
        EXPECT_DOUBLE_EQ(double(profile.yAverage), sum / double(points.size()));
        EXPECT_EQ(double(profile.xMin), 0.0);
        EXPECT_NEAR(double(profile.xMax), c.x.back(), 1e-12);
        EXPECT_EQ(profile.PlotColour, 0x123456u);
        EXPECT_EQ(profile.PlotNumber, 9);
        // One count per 8-bit grey level, however few points were sampled (three or five here).
        EXPECT_EQ(histogram.NumberOfCountsInHistogram, 256u);
    }
}

// Constant and alternating values (population deviation), a closed chain
// sampling its start twice, the block growing once for 301 points, one
// block after two calls, and a segment leaving the plane.
TEST_F(ChainProfile, StatisticsGrowthAndRefusals) {
    std::vector<std::uint8_t> px(20 * 12, 10);
    // Only row 3 alternates between 0 and 2; the other rows stay at 10.
    for (int x = 0; x < 20; ++x)
        px[std::size_t(3 * 20 + x)] = std::uint8_t(x % 2 == 0 ? 0 : 2);
    Fill(image_, px, 1);
    ROI_CALIBRATION cal = Calibration(1, 1, "", "");
    MM_VECTOR v = Plane(0);
    HC_HistoData histogram{};
    ROI_PROFILE profile{};

    POINT flat[] = {{0, 6}, {9, 6}};
    const std::uint32_t c1 = Owned(ROI_CreateChainFromPoints(flat, 2, 0));
    ASSERT_EQ(ROI_CalculateChainProfile(image_, &v, c1, &cal, &profile, &histogram), 1);
    EXPECT_EQ(double(profile.yAverage), 10.0);
    EXPECT_EQ(double(profile.ySD), 0.0);
    EXPECT_EQ(double(profile.yMin), 10.0);
    EXPECT_EQ(double(profile.yMax), 10.0);
    const auto counts = BlockValues<std::uint32_t>(histogram.Histogram, 256);
    // All ten samples are 10, so bin 10 holds them all; the equal total shows that the other bins
    // are empty.
    EXPECT_EQ(counts[10], profile.NoPoints);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0u), profile.NoPoints);

    POINT alternate[] = {{0, 3}, {19, 3}};
    const std::uint32_t c2 = Owned(ROI_CreateChainFromPoints(alternate, 2, 0));
    // Taken after the chain is made, so that its own block doesn't look like growth.
    std::size_t blocks = platform::GlobalBlockCount();
    ASSERT_EQ(ROI_CalculateChainProfile(image_, &v, c2, &cal, &profile, &histogram), 1);
    EXPECT_EQ(profile.NoPoints, 20u);
    // Ten 0s and ten 2s have mean 1 and each lies 1 away, so dividing by 20 gives exactly 1;
    // dividing by 19 would give about 1.026.
    EXPECT_DOUBLE_EQ(double(profile.ySD), 1.0);
    EXPECT_EQ(platform::GlobalBlockCount(), blocks);

    POINT box[] = {{2, 2}, {6, 2}, {6, 5}};
    const std::uint32_t closed = Owned(ROI_CreateChainFromPoints(box, 3, 1));
    ASSERT_EQ(ROI_CalculateChainProfile(image_, &v, closed, &cal, &profile, &histogram), 1);
    const auto loop = Points(profile);
    // The sides take 4 and 3 steps and the closing one back to (2, 2) takes 4, being the larger of
    // 4 and 3: 11 steps, 12 points.
    EXPECT_EQ(profile.NoPoints, 12u);
    EXPECT_EQ(loop.front().second, loop.back().second);

    // 300 codes back and forth along row 1: 301 points in 8192 bytes.
    auto bytes = regiontest::Segment(0, 1, {});
    // Drops the end code so that the steps can follow the header; 13 is put back after the loop.
    bytes.pop_back();
    // The direction turns every 19 steps, which keeps the path within columns 0 to 19.
    for (int i = 0; i < 300; ++i)
        bytes.push_back((i / 19) % 2 == 0 ? 0 : 4);
    bytes.push_back(13);
    const std::uint32_t longChain = Owned(masktest::RawChain(bytes));
    ASSERT_EQ(ROI_CalculateChainProfile(image_, &v, longChain, &cal, &profile, &histogram), 1);
    EXPECT_EQ(profile.NoPoints, 301u);
    // 301 points of 16 bytes need 4816 bytes.
    EXPECT_EQ(GlobalSize(profile.hProfile), 8192u);
    const auto many = Points(profile);
    // Distance keeps growing when the path turns back, and sums of whole steps are exact, so no
    // tolerance is needed.
    for (std::size_t i = 0; i < many.size(); ++i)
        ASSERT_EQ(many[i].first, double(i));
    blocks = platform::GlobalBlockCount();
    ASSERT_EQ(ROI_CalculateChainProfile(image_, &v, longChain, &cal, &profile, &histogram), 1);
    EXPECT_EQ(platform::GlobalBlockCount(), blocks);

    // Leaving the plane, or a plane the image lacks: 0, no block in the
    // record, its other fields as they were.
    ROI_PROFILE before = profile;
    // What the record must look like after a refusal: the last good result with its handle
    // cleared.
    before.hProfile = 0;
    POINT out[] = {{15, 6}, {25, 6}};
    const std::uint32_t outside = Owned(ROI_CreateChainFromPoints(out, 2, 0));
    EXPECT_EQ(ROI_CalculateChainProfile(image_, &v, outside, &cal, &profile, &histogram), 0);
    EXPECT_EQ(std::memcmp(&before, &profile, sizeof profile), 0);
    // The count is even because the new chain added one block while the refused call released the
    // profile's.
    EXPECT_EQ(platform::GlobalBlockCount(), blocks);
    MM_VECTOR missing = Plane(3);
    EXPECT_EQ(ROI_CalculateChainProfile(image_, &missing, c1, &cal, &profile, &histogram), 0);
    EXPECT_EQ(std::memcmp(&before, &profile, sizeof profile), 0);
    // No memory for the block: 0 with no block in the record.
    platform::FailGlobalAllocation(0);
    // The refusals left hProfile at 0, so this call can't reuse a block and has to allocate.
    EXPECT_EQ(ROI_CalculateChainProfile(image_, &v, c1, &cal, &profile, &histogram), 0);
    EXPECT_EQ(profile.hProfile, 0u);
    Owned(histogram.Histogram);
}

} // namespace chainprofiletest

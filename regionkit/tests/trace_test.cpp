/*
 * Checks the two extractors that turn image regions into curves: ROI_ExtractTraceData gives one
 * point per plane, ROI_ExtractIntegrationData one point per column or row of the regions' box.
 * Both take a mask list ended by 0 and a threshold, and fill an average and an integrated record
 * whose points lie in global memory blocks. The tests read those blocks through Points and hand
 * them to the fixture with Own. Expected values come from a numpy model for random planes and from
 * hand arithmetic for constant ones. Refused arguments and failing allocations are covered as
 * well.
 */
#include "measure_support.h"

#include "platform/msgbox_script.h"

#include <random>

#include <gtest/gtest.h>

namespace tracetest {

using masktest::Outline;
using measuretest::BlockValues;
using measuretest::Plane;

// Corners in order around the rectangle; x1 and y1 are the first column and row outside it, so
// Rect(3, 4, 13, 9) is 10 x 5 pixels.
Outline Rect(int x0, int y0, int x1, int y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

class Traces : public measuretest::MeasureStore {
protected:
    struct Point {
        double x, y;
    };
    // Reads a record's block as (x, y) pairs. The regions follow one another, NoPoints pairs each,
    // so point i of region r is at r * NoPoints + i: with 15 points, region 1 starts at index 15.
    std::vector<Point> Points(const ROI_TRACE& t) {
        const auto raw =
            BlockValues<double>(t.hProfile, std::size_t(t.NoPoints) * t.NoProfiles * 2);
        std::vector<Point> out;
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
            out.push_back({raw[i], raw[i + 1]});
        return out;
    }
    // Hands the profile blocks of both records to the fixture. The tests do this after an
    // extraction has filled the handles and before the records are used for another one.
    void Own(const ROI_TRACE& a, const ROI_TRACE& b) {
        Owned(a.hProfile);
        Owned(b.hProfile);
    }
};

// Four planes of a 16-bit image, two regions, a threshold: sums and means
// against numpy per plane; x from the stamps; the statistics of each
// record; the calibration of the trace dimension.
TEST_F(Traces, SumsAndMeansPerPlaneEqualNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const int w = 40, h = 30, planes = 4;
    const MM_IMAGE_HANDLE image = Image(w, h, planes, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    std::mt19937 gen(5);
    std::vector<std::uint16_t> px(std::size_t(w) * h * planes);
    // Values 0 .. 999 lie on both sides of the threshold of 400, so part of the pixels is left out
    // of the sums.
    for (auto& v : px)
        v = std::uint16_t(gen() % 1000);
    const std::string raw = Fill(image, px, planes);
    // Dimension 2 is the plane axis. Its origin and resolution turn a stamp into x: stamp 7 gives
    // 1.5 + 0.25 * 7 = 3.25.
    MM_SetOrigin(image, 2, 1.5);
    MM_SetResolution(image, 2, 0.25);
    MM_SetDimName(image, 2, "Time");
    MM_SetUnits(image, 2, "s");
    MM_SetGunits(image, "counts");
    // The uneven spacing tells stamps from plane numbers: plane 2 has stamp 3 and x = 2.25, where
    // its number would give 2.0.
    const double stamps[planes] = {0, 2, 3, 7};
    for (std::uint32_t z = 0; z < planes; ++z) {
        MM_STAMP s{};
        MM_SetStampPosition(&s, 2, stamps[z]);
        MM_VECTOR at = Plane(z);
        ASSERT_EQ(MM_SetStamp_ptr(image, &s, &at), 1);
    }
    // The second region reaches past the left and bottom edges, leaving columns 0 .. 11 and rows
    // 20 .. 29 inside the plane. The closing 0 ends the list.
    std::uint32_t masks[] = {Mask({{{20, 1}, {30, 28}, {2, 10}, {38, 10}, {8, 28}}}),
                             Mask({Rect(-5, 20, 12, 40)}), 0};
    const double threshold = 400;
    // The end plane is part of the range: planes 0 to 3 give four points.
    MM_VECTOR start = Plane(0), end = Plane(planes - 1);
    ROI_CALIBRATION cal{};
    ROI_TRACE average{}, integrated{};
    // TraceColour and PlotNumber belong to the caller; they are set before the call to show that
    // it keeps them.
    average.TraceColour[1] = 0xFF;
    integrated.PlotNumber = 3;
    measuretest::Percents().clear();
    ROI_RegisterProgressFunctions(measuretest::RecordMessage, measuretest::RecordPercent);
    ASSERT_EQ(
        ROI_ExtractTraceData(image, &start, &end, masks, threshold, &cal, &average, &integrated),
        1);
    Own(average, integrated);
    EXPECT_EQ(average.NoPoints, 4u);
    EXPECT_EQ(average.NoProfiles, 2u);
    EXPECT_EQ(integrated.NoPoints, 4u);
    EXPECT_EQ(average.TraceColour[1], 0xFFu);
    EXPECT_EQ(integrated.PlotNumber, 3);
    EXPECT_EQ(cal.XUnitsPerPixel, 0.25);
    EXPECT_STREQ(cal.XName, "Time");
    EXPECT_STREQ(cal.YUnits, "s");
    EXPECT_STREQ(cal.ZUnits, "counts");
    for (int p : measuretest::Percents())
        EXPECT_TRUE(p >= 0 && p <= 100) << p;

    const auto model =
        Model({"trace", raw, "<u2", std::to_string(w), std::to_string(h), std::to_string(planes),
               "400", MaskFile(masks[0], w, h), MaskFile(masks[1], w, h)});
    ASSERT_EQ(model.size(), 8u);
    const auto sums = Points(integrated), means = Points(average);
    for (int r = 0; r < 2; ++r) {
        double total = 0;
        for (int z = 0; z < planes; ++z) {
            std::istringstream line(model[std::size_t(r * planes + z)]);
            double sum = 0;
            long count = 0;
            line >> sum >> count;
            const std::size_t i = std::size_t(r * planes + z);
            EXPECT_EQ(sums[i].x, 1.5 + 0.25 * stamps[z]);
            EXPECT_EQ(means[i].x, sums[i].x);
            // Sums of whole numbers this small are exact in a double, so they are compared
            // exactly; the means come from a division and get a tolerance.
            EXPECT_EQ(sums[i].y, sum);
            // A region without a counted pixel in a plane has no mean; the threshold takes its
            // place, which also avoids dividing by 0.
            EXPECT_DOUBLE_EQ(means[i].y, count != 0 ? sum / double(count) : threshold);
            total += means[i].y;
        }
        // yAverage is the plain mean of the curve's points, so a plane weighs the same however
        // many of its pixels were counted.
        EXPECT_DOUBLE_EQ(average.yAverage[r], total / planes);
    }
    EXPECT_EQ(integrated.xMin, 1.5);
    EXPECT_EQ(integrated.xMax, 1.5 + 0.25 * 7);

    // A threshold above every pixel: sums 0, means the threshold.
    ASSERT_EQ(ROI_ExtractTraceData(image, &start, &end, masks, 70000, &cal, &average, &integrated),
              1);
    Own(average, integrated);
    for (const Point& p : Points(integrated))
        EXPECT_EQ(p.y, 0.0);
    for (const Point& p : Points(average))
        EXPECT_EQ(p.y, 70000.0);
}

// Ranges and region lists that give 0, and the failure boxes of the record
// blocks (captured, not shown).
TEST_F(Traces, RefusalsAndFailureBoxes) {
    const MM_IMAGE_HANDLE image = Image(20, 10, 3, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    Fill(image, std::vector<std::uint8_t>(600, 9), 3);
    const std::uint32_t m = Mask({Rect(2, 2, 6, 6)});
    // A list runs up to its first 0. So none is empty although a mask follows, eight holds as many
    // regions as a record takes, and nine is one over.
    std::uint32_t one[] = {m, 0};
    std::uint32_t none[] = {0, m, 0};
    std::uint32_t nine[] = {m, m, m, m, m, m, m, m, m, 0};
    std::uint32_t eight[] = {m, m, m, m, m, m, m, m, 0};
    // The image has planes 0 .. 2: single makes a range of one plane, which a trace refuses, and
    // beyond lies just past the last plane.
    MM_VECTOR start = Plane(0), end = Plane(2), single = Plane(1), beyond = Plane(3);
    ROI_CALIBRATION cal{};
    ROI_TRACE average{}, integrated{};
    EXPECT_EQ(ROI_ExtractTraceData(image, &single, &single, one, 0, &cal, &average, &integrated),
              0);
    EXPECT_EQ(ROI_ExtractTraceData(image, &start, &beyond, one, 0, &cal, &average, &integrated), 0);
    EXPECT_EQ(ROI_ExtractTraceData(image, &start, &end, none, 0, &cal, &average, &integrated), 0);
    EXPECT_EQ(average.NoProfiles, 0u);
    EXPECT_EQ(ROI_ExtractTraceData(image, &start, &end, nine, 0, &cal, &average, &integrated), 0);
    // The refused calls so far have put no block into the record.
    EXPECT_EQ(average.hProfile, 0u);
    MM_VECTOR plane0 = Plane(0);
    EXPECT_EQ(ROI_ExtractIntegrationData(image, &plane0, 0, none, 0, &cal, &average, &integrated),
              0);
    EXPECT_EQ(ROI_ExtractIntegrationData(image, &plane0, 0, nine, 0, &cal, &average, &integrated),
              0);
    ASSERT_EQ(ROI_ExtractTraceData(image, &start, &end, eight, 0, &cal, &average, &integrated), 1);
    EXPECT_EQ(average.NoProfiles, 8u);
    // The eighth region fills the last slot in use, index 7; on a constant image its average is
    // the pixel value 9.
    EXPECT_EQ(average.yAverage[7], 9.0);
    Own(average, integrated);

    // The n-th allocation fails: the average block silently, the
    // integrated and the count block with their boxes.
    struct Case {
        bool integration;
        // Allocations that still succeed before one fails; 0 makes the first one fail.
        int successes;
        std::vector<std::string> boxes;
    };
    // The order of the cases follows the order of allocation: average, integrated and, for
    // integration only, the pixel counts.
    const Case cases[] = {{false, 0, {}},
                          {false, 1, {"Integrated Lock Failure"}},
                          {true, 0, {}},
                          {true, 1, {"Integrated Lock Failure"}},
                          {true, 2, {"Pixel Count Lock Failure"}}};
    // Taken after the masks and the eight-region run, so that only blocks from the failing calls
    // add to it.
    const std::size_t blocks = platform::GlobalBlockCount();
    for (const Case& c : cases) {
        // The script has to exist before the call to catch its boxes, and a new one per case
        // starts with none shown.
        platform::MessageBoxScript script;
        platform::FailGlobalAllocation(c.successes);
        const int result =
            c.integration
                ? ROI_ExtractIntegrationData(image, &plane0, 0, one, 0, &cal, &average, &integrated)
                : ROI_ExtractTraceData(image, &start, &end, one, 0, &cal, &average, &integrated);
        EXPECT_EQ(result, 0);
        std::vector<std::string> shown;
        for (const auto& box : script.Shown()) {
            shown.push_back(box.text);
            EXPECT_EQ(box.caption, "");
            EXPECT_EQ(box.flags, MB_OK);
        }
        EXPECT_EQ(shown, c.boxes);
        // -1 switches the forced failure off again, so that later allocations work.
        platform::FailGlobalAllocation(-1);
    }
    // Blocks made before a failure stay in the records.
    Own(average, integrated);
    // Two of the five cases fail after one allocation and one after two, yet at most one block per
    // record may remain.
    EXPECT_LE(platform::GlobalBlockCount(), blocks + 2);
}

// Integration of a 10 x 5 rectangle on a constant 7: 35 per column, 70 per
// row; overlapping masks share the box and show the threshold where a mask
// has no pixel.
TEST_F(Traces, IntegrationAlongColumnsAndRows) {
    const MM_IMAGE_HANDLE image = Image(30, 20, 1, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    Fill(image, std::vector<std::uint8_t>(600, 7), 1);
    MM_SetXres(image, 0.5);
    MM_SetXorg(image, 10);
    MM_SetYres(image, 2);
    MM_SetYorg(image, -1);
    std::uint32_t rect[] = {Mask({Rect(3, 4, 13, 9)}), 0};
    MM_VECTOR plane0 = Plane(0);
    ROI_CALIBRATION cal{};
    ROI_TRACE average{}, integrated{};
    ASSERT_EQ(ROI_ExtractIntegrationData(image, &plane0, 0, rect, 0, &cal, &average, &integrated),
              1);
    Own(average, integrated);
    ASSERT_EQ(integrated.NoPoints, 10u);
    auto sums = Points(integrated), means = Points(average);
    for (std::size_t c = 0; c < 10; ++c) {
        EXPECT_EQ(sums[c].y, 35.0);
        EXPECT_EQ(means[c].y, 7.0);
        // x is the calibrated image position, not the offset in the box: the first column is 3, so
        // the curve starts at 10 + 3 * 0.5 = 11.5.
        EXPECT_EQ(sums[c].x, double(c) * 0.5 + 10 + 3 * 0.5);
        EXPECT_EQ(means[c].x, sums[c].x);
    }
    EXPECT_EQ(cal.XUnitsPerPixel, 0.5);
    // Direction 1 gives one point per row, with the y calibration for its positions: row 4 lies at
    // -1 + 4 * 2 = 7.
    ASSERT_EQ(ROI_ExtractIntegrationData(image, &plane0, 1, rect, 0, &cal, &average, &integrated),
              1);
    Own(average, integrated);
    ASSERT_EQ(integrated.NoPoints, 5u);
    sums = Points(integrated);
    for (std::size_t c = 0; c < 5; ++c) {
        EXPECT_EQ(sums[c].y, 70.0);
        EXPECT_EQ(sums[c].x, double(c) * 2 - 1 + 4 * 2);
    }
    EXPECT_EQ(integrated.ySD[0], 0.0);

    // The common box is columns 0 .. 14 and rows 0 .. 7. The first mask has five rows in columns 0
    // .. 9 (5 * 7 = 35), the second six rows in columns 5 .. 14 (6 * 7 = 42).
    std::uint32_t overlap[] = {Mask({Rect(0, 0, 10, 5)}), Mask({Rect(5, 2, 15, 8)}), 0};
    ASSERT_EQ(
        ROI_ExtractIntegrationData(image, &plane0, 0, overlap, 3, &cal, &average, &integrated), 1);
    Own(average, integrated);
    ASSERT_EQ(average.NoPoints, 15u);
    means = Points(average);
    sums = Points(integrated);
    for (std::size_t c = 0; c < 15; ++c) {
        // The threshold 3 is below the pixel value 7, so a mean of 3 can only mark a column where
        // the mask has no pixel; the sum there is 0.
        EXPECT_EQ(means[c].y, c < 10 ? 7.0 : 3.0) << c;
        EXPECT_EQ(sums[c].y, c < 10 ? 35.0 : 0.0) << c;
        EXPECT_EQ(means[15 + c].y, c >= 5 ? 7.0 : 3.0) << c;
        EXPECT_EQ(sums[15 + c].y, c >= 5 ? 42.0 : 0.0) << c;
    }
}

} // namespace tracetest

/*
 * Checks the area and the grey-value histogram that ROI_CalculateRLEStats takes from the pixels
 * under a run-length mask. The first test fills an image and builds a mask from outlines. It then
 * sends the raw pixels and the mask to a Python model, whose two result lines must match what the
 * call wrote. The second test uses a constant plane, so area, histogram bin and progress steps can
 * be worked out by hand, and then passes bad masks, planes and handles. Blocks that come back from
 * the call or are allocated here go to the fixture through Owned.
 */
#include "measure_support.h"

#include <random>

#include <gtest/gtest.h>

namespace rlestatstest {

using masktest::Outline;
using measuretest::BlockValues;
using measuretest::Calibration;
using measuretest::Numbers;
using measuretest::Plane;

class RleStats : public measuretest::MeasureStore {};

// Corners of an axis-aligned rectangle, whose right and bottom edges lie outside the mask: Rect(0,
// 0, 10, 10) covers columns and rows 0 .. 9, 100 pixels.
Outline Rect(int x0, int y0, int x1, int y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Area and histogram against numpy: random 8- and 12-bit planes under a
// star with a hole, and a microscope image under an outline reaching past
// its edges (the runs are cut to the plane).
TEST_F(RleStats, AreaAndHistogramEqualNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    TARVINE_REQUIRE_PYTHON_MODULE("tifffile");
    struct Case {
        const char* name;
        int type;
        int w, h;
        std::uint32_t bins;
        std::vector<Outline> outlines;
    };
    // The five star points are joined in an order that makes the edges cross. The second outline
    // is an 8 x 8 square around the middle, and the two together form one mask.
    const std::vector<Outline> star = {{{30, 2}, {40, 44}, {4, 16}, {56, 16}, {20, 44}},
                                       Rect(26, 20, 34, 28)};
    // The bins column is both the histogram length expected from the call and the length the model
    // is told to use, so it has to fit the image type: 256 for 8 bits, 4096 for 12.
    const Case cases[] = {
        {"8-bit", MM_8_BIT_GREY, 60, 48, 256, star},
        {"12-bit", MM_12_BIT_GREY, 60, 48, 4096, star},
        {"microscope image",
         MM_8_BIT_GREY,
         696,
         520,
         256,
         {{{-40, 100}, {500, -30}, {740, 300}, {300, 560}}}},
    };
    // The fixed seed gives the same planes on every run, so a mismatch can be repeated.
    std::mt19937 gen(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MM_IMAGE_HANDLE image = Image(c.w, c.h, 1, c.type);
        ASSERT_NE(image, 0u);
        std::string raw;
        if (c.type == MM_12_BIT_GREY) {
            std::vector<std::uint16_t> px(std::size_t(c.w) * c.h);
            // 12-bit pixels are stored in 16-bit words; the modulo keeps them in 0 .. 4095, inside
            // the 4096 bins.
            for (auto& v : px)
                v = std::uint16_t(gen() % 4096);
            raw = Fill(image, px, 1);
        } else if (c.w == 696) {
            const auto path = (dir_ / "scitif.raw").string();
            const auto r = testsupport::runPython(
                "import sys, tifffile; "
                "tifffile.imread(sys.argv[1]).astype('u1').tofile(sys.argv[2])",
                {testsupport::testData("tiff/scitif/18622000.tif").string(), path});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string bytes = testsupport::readFile(path);
            // One byte per pixel is needed to fill the 696 x 520 plane, so the size is checked
            // before the bytes are used.
            ASSERT_EQ(bytes.size(), 696u * 520u);
            raw = Fill(image, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 1);
        } else {
            std::vector<std::uint8_t> px(std::size_t(c.w) * c.h);
            for (auto& v : px)
                v = std::uint8_t(gen());
            raw = Fill(image, px, 1);
        }
        const std::uint32_t mask = Mask(c.outlines);
        ROI_CALIBRATION cal = Calibration(0.5, 2.0, "um", "um");
        HC_HistoData histogram{};
        // No real area is negative, so -1 shows whether the call wrote the output.
        double area = -1;
        MM_VECTOR at = Plane(0);
        ASSERT_EQ(ROI_CalculateRLEStats(image, &at, mask, &cal, &area, &histogram), 1);
        Owned(histogram.Histogram);
        // The dtype string tells numpy how to read the raw file: little-endian 16-bit words for
        // the 12-bit plane, single bytes otherwise.
        const auto model =
            Model({"stats", raw, c.type == MM_12_BIT_GREY ? "<u2" : "u1", std::to_string(c.w),
                   std::to_string(c.h), "1", std::to_string(c.bins), MaskFile(mask, c.w, c.h)});
        ASSERT_EQ(model.size(), 2u);
        // The model's first number is scaled by the pixel size, 0.5 x 2.0 um.
        EXPECT_DOUBLE_EQ(area, std::stod(model[0]) * 0.5 * 2.0);
        EXPECT_EQ(histogram.NumberOfCountsInHistogram, c.bins);
        const auto counts = BlockValues<std::uint32_t>(histogram.Histogram, c.bins);
        EXPECT_EQ(counts, Numbers(model[1]));
        // MaximumCount is the height of the fullest bin, not the grey value at which it lies.
        EXPECT_EQ(histogram.MaximumCount, *std::max_element(counts.begin(), counts.end()));
    }
}

// A square mask at calibration X = Y = 1 and the progress it reports; a
// 16-bit plane without a histogram block gets one; failures leave the
// outputs alone.
TEST_F(RleStats, SquareProgressAndFailures) {
    const MM_IMAGE_HANDLE image = Image(16, 12, 1, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    // With a single grey value, the square's pixels must land in one bin.
    std::vector<std::uint16_t> px(16 * 12, 60000);
    Fill(image, px, 1);
    const std::uint32_t square = Mask({Rect(0, 0, 10, 10)});
    ROI_CALIBRATION cal = Calibration(1, 1, "", "");
    HC_HistoData histogram{};
    double area = -1;
    MM_VECTOR at = Plane(0);
    // The recorded lists are compared whole further down, so they are emptied before the callbacks
    // are registered.
    measuretest::Percents().clear();
    measuretest::Messages().clear();
    ROI_RegisterProgressFunctions(measuretest::RecordMessage, measuretest::RecordPercent);
    ASSERT_EQ(ROI_CalculateRLEStats(image, &at, square, &cal, &area, &histogram), 1);
    Owned(histogram.Histogram);
    EXPECT_EQ(area, 100.0);
    EXPECT_EQ(histogram.NumberOfCountsInHistogram, 65536u);
    // The bin index is the pixel value itself: 10 x 10 pixels of 60000 give 100 in bin 60000.
    EXPECT_EQ(BlockValues<std::uint32_t>(histogram.Histogram, 65536)[60000], 100u);
    EXPECT_EQ(measuretest::Messages(), std::vector<std::string>{"Calculating Area Statistics"});
    // The square has ten rows and the steps are tens: an extra 0 first, then 0 to 90, with no
    // closing 100.
    EXPECT_EQ(measuretest::Percents(),
              (std::vector<int>{0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));

    // A header counting more runs than the block holds, a negative count,
    // a plane the image does not have: 0, the area untouched.
    const std::uint32_t liar = Owned(GlobalAlloc(GHND, 64));
    auto* r = static_cast<RLE*>(GlobalLock(liar));
    // The first record is a header whose Line holds the run count. At 8 bytes a record, 64 bytes
    // hold the header and seven runs, so a count of 8 is one too many.
    r[0].Line = 8;
    GlobalUnlock(liar);
    const std::uint32_t negative = Owned(GlobalAlloc(GHND, 64));
    r = static_cast<RLE*>(GlobalLock(negative));
    r[0].Line = -3;
    GlobalUnlock(negative);
    MM_VECTOR missing = Plane(4);
    area = -1;
    EXPECT_EQ(ROI_CalculateRLEStats(image, &at, liar, &cal, &area, &histogram), 0);
    EXPECT_EQ(ROI_CalculateRLEStats(image, &at, negative, &cal, &area, &histogram), 0);
    EXPECT_EQ(ROI_CalculateRLEStats(image, &missing, square, &cal, &area, &histogram), 0);
    EXPECT_EQ(ROI_CalculateRLEStats(0, &at, square, &cal, &area, &histogram), 0);
    EXPECT_EQ(ROI_CalculateRLEStats(image, &at, 0, &cal, &area, &histogram), 0);
    // One check after the five calls is enough, because area was set to -1 before the first of
    // them.
    EXPECT_EQ(area, -1);
}

} // namespace rlestatstest

// The fast scan (vectorised run finding, links by a merge sweep) against
// the literal one on random images, dense noise included: every ended
// object, every measure and the running summaries must be the same.
#include "literal_scan.h"
#include "object_tracker.h"
#include "row_runs.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace cellmetrics {
namespace fast_vs_literal_test {

// A grey value per pixel that depends on row and column.
class PositionGrey final : public GreyRow {
public:
    // Must be called before a row's runs are accumulated, because accumulate receives columns only
    // and takes the row from here.
    void setRow(int32_t y) { y_ = y; }
    void accumulate(GreyAccumulator& grey, int32_t start, int32_t end) const override {
        // Both ends are included. For x = 3 and y = 2 the grey is (93 + 34) % 97 = 30, halved to
        // 15. Greys are multiples of 0.5 up to 48, which doubles add without rounding, so sums can
        // be compared exactly.
        for (int32_t x = start; x <= end; ++x)
            grey.add(double((x * 31 + y_ * 17) % 97) * 0.5);
    }

private:
    int32_t y_ = 0;
};

// The error is set when the scan threw; the other two fields then hold whatever was reached by
// that point and are not compared.
struct Outcome {
    std::vector<EndedObject> ended;
    std::array<RunningSummary, kMeasures> summaries{};
    std::optional<std::string> error;
};

using Image = std::vector<std::vector<uint8_t>>; // rows of 0/255 pixels

Outcome ScanFast(const Image& image, uint32_t width, double xres, double yres) {
    Outcome out;
    ObjectTracker tracker(xres, yres);
    PositionGrey grey;
    std::vector<Run> runs;
    // Column 0 and the columns past the last full group of 16 are left out: width 50 gives columns
    // 1 to 47. Pack in the literal scan uses the same limits, and the two must agree.
    const ColumnRange columns{1, int32_t(16 * (width / 16)) - 1};
    try {
        for (std::size_t y = 0; y < image.size(); ++y) {
            grey.setRow(int32_t(y));
            FindRuns8(image[y].data(), columns, Background{0}, runs);
            tracker.row(int32_t(y), runs, grey);
        }
        // One empty row below the image ends the objects that still reach its last row; without it
        // they would be missing from the ended list.
        runs.clear();
        tracker.row(int32_t(image.size()), runs, grey);
    } catch (const PsaError& e) {
        out.error = e.what();
    }
    out.ended = tracker.ended();
    out.summaries = tracker.summaries();
    return out;
}

Outcome ScanLiteral(const Image& image, uint32_t width, double xres, double yres) {
    Outcome out;
    ObjectTracker tracker(xres, yres);
    PositionGrey grey;
    // Nothing lies above the first row. The line must have as many words as Pack returns, width /
    // 16 plus the spare one.
    literal::BitLine previous(width / 16 + 1, 0);
    try {
        for (std::size_t y = 0; y < image.size(); ++y) {
            grey.setRow(int32_t(y));
            literal::BitLine current = literal::Pack(image[y].data(), width);
            literal::Row(tracker, int32_t(y), previous, current, grey);
            // The literal row is handed the line above explicitly, while the fast path takes its
            // links from the tracker's own state.
            previous = current;
        }
        literal::BitLine empty(width / 16 + 1, 0);
        literal::Row(tracker, int32_t(image.size()), previous, empty, grey);
    } catch (const PsaError& e) {
        out.error = e.what();
    }
    out.ended = tracker.ended();
    out.summaries = tracker.summaries();
    return out;
}

void ExpectSame(const Outcome& fast, const Outcome& reference, const std::string& where) {
    // An ASSERT leaves only this function, so a caller that loops has to test for failure itself.
    // Both scans must fail with the same text or not at all.
    ASSERT_EQ(fast.error, reference.error) << where;
    if (fast.error)
        return;
    // Sizes are settled first because the loop indexes both lists by the same position.
    ASSERT_EQ(fast.ended.size(), reference.ended.size()) << where;
    for (std::size_t i = 0; i < fast.ended.size(); ++i) {
        const EndedObject& a = fast.ended[i];
        const EndedObject& b = reference.ended[i];
        const std::string at = where + " object " + std::to_string(i);
        EXPECT_EQ(a.number, b.number) << at;
        EXPECT_EQ(a.leftmost.x, b.leftmost.x) << at;
        EXPECT_EQ(a.leftmost.y, b.leftmost.y) << at;
        EXPECT_EQ(a.rightmost.x, b.rightmost.x) << at;
        EXPECT_EQ(a.rightmost.y, b.rightmost.y) << at;
        EXPECT_EQ(a.topmost.x, b.topmost.x) << at;
        EXPECT_EQ(a.topmost.y, b.topmost.y) << at;
        EXPECT_EQ(a.bottommost.x, b.bottommost.x) << at;
        EXPECT_EQ(a.bottommost.y, b.bottommost.y) << at;
        for (int m = 0; m < kMeasures; ++m)
            EXPECT_EQ(a.values[m], b.values[m]) << at << " measure " << m + 1;
    }
    // The running summaries are also compared without tolerance, since the same values have to be
    // added in the same order.
    for (int m = 0; m < kMeasures; ++m) {
        EXPECT_EQ(fast.summaries[m].sum, reference.summaries[m].sum) << where;
        EXPECT_EQ(fast.summaries[m].max, reference.summaries[m].max) << where;
        EXPECT_EQ(fast.summaries[m].min, reference.summaries[m].min) << where;
    }
}

// Random images of several kinds: sparse and dense noise, blobs, stripes.
Image RandomImage(std::mt19937& rng, uint32_t width, uint32_t height, int kind) {
    Image image(height, std::vector<uint8_t>(width, 0));
    std::uniform_real_distribution<double> unit(0, 1);
    // Kind 0 draws one density per image, between 0.1 and 0.9, so sparse and crowded images both
    // occur.
    const double density = kind == 0 ? 0.1 + 0.8 * unit(rng) : 0.5;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            bool set = false;
            switch (kind) {
            case 0: // noise of a random density
                set = unit(rng) < density;
                break;
            case 1: // blobs: noise smoothed by rows of runs
                // Tiles of 3 x 2 pixels, two of every five set, with 15 percent of the pixels
                // flipped. At x = 3, y = 2 the tile sum is 1 + 1 = 2, so the pixel starts clear.
                set = ((x / 3 + y / 2) % 5 < 2) != (unit(rng) < 0.15);
                break;
            default: // combs and ladders that branch and join often
                // Each fourth row is solid, and between those rows stand broken uprights three
                // columns apart that shift with each band: for y = 5 they are at columns 2, 5, 8
                // and so on.
                set = (y % 4 == 0) || ((x + y / 4) % 3 == 0 && unit(rng) < 0.8);
                break;
            }
            image[y][x] = set ? 255 : 0;
        }
    }
    return image;
}

TEST(FastVsLiteralScan, SameObjectsAndMeasuresOnRandomImages) {
    // The fixed seed makes the image number in a failure message enough to get the same image
    // again.
    std::mt19937 rng(4301);
    // 16 is the smallest width that leaves a column to scan; below it the column range would be
    // empty.
    std::uniform_int_distribution<uint32_t> widths(16, 150);
    std::uniform_int_distribution<uint32_t> heights(1, 48);
    for (int i = 0; i < 3000; ++i) {
        const uint32_t width = widths(rng);
        const uint32_t height = heights(rng);
        const int kind = i % 3;
        // The factors 5 and 7 mix the cases: image 7 has pixels of 1 x 1.5, image 5 of 0.5 x 0.5,
        // and image 35 of 0.5 x 1.5.
        const double xres = (i % 5 == 0) ? 0.5 : 1.0;
        const double yres = (i % 7 == 0) ? 1.5 : xres;
        const Image image = RandomImage(rng, width, height, kind);
        const std::string where = "image " + std::to_string(i) + " (" + std::to_string(width) +
                                  "x" + std::to_string(height) + ", kind " + std::to_string(kind) +
                                  ")";
        ExpectSame(ScanFast(image, width, xres, yres), ScanLiteral(image, width, xres, yres),
                   where);
        // Stops at the first differing image, so that one defect does not fill the output with
        // thousands of lines.
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(FastVsLiteralScan, SameConcavityFailureOnWideNoise) {
    std::mt19937 rng(77);
    int failures = 0;
    for (int i = 0; i < 40; ++i) {
        const Image image = RandomImage(rng, 640, 24, 0);
        const Outcome fast = ScanFast(image, 640, 1, 1);
        ExpectSame(fast, ScanLiteral(image, 640, 1, 1), "wide image " + std::to_string(i));
        failures += fast.error.has_value();
    }
    // At least one image has to hit the limit, otherwise the comparison of errors would not have
    // been exercised.
    EXPECT_GT(failures, 0);
}

} // namespace fast_vs_literal_test
} // namespace cellmetrics

// The scan's defining cases: examined columns, connectivity, the measures
// of a square, the perimeter rules of joins and branches, the concavity
// limit, float calibration, the measuring rectangle and the background.
#include "measure_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace cellmetrics::test {
namespace scan_cases_test {

// Draws small images as text or pixel arrays, measures them and compares the cells that come back
// with figures worked out by hand. The usual path is an image from drawn() or image() with
// write(), calibration set on its handle, then measure(), which returns the cells and can report a
// result code through a pointer. Calibration stays on the image between calls, so tests that
// measure one handle several times depend on the order of the setter calls. Where a failure is
// expected, the tests look for the error code, an empty result and, mostly, the logged message.
class ScanCases : public MeasureSession {};

std::vector<std::string> Square(uint32_t left, uint32_t size, uint32_t rows) {
    std::vector<std::string> out(rows, std::string(64, '.'));
    for (uint32_t y = 0; y < size; ++y)
        out[y].replace(left, size, std::string(size, '#'));
    return out;
}

TEST_F(ScanCases, OnlyColumnsOneToLastWholeGroupOfSixteenAreExamined) {
    // 20 pixels wide: columns 1..15 only.
    auto full = measure(drawn(20, {"####################", "####################"}));
    // 20 pixels hold one whole group of sixteen, which ends at column 15. With column 0 left out,
    // that makes 15 columns by 2 rows, an area of 30.
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].topLeft.Position[0], 1u);
    EXPECT_EQ(full[0].bottomRight.Position[0], 15u);
    EXPECT_EQ(full[0].area(), 30);
    // Pixels in column 0 or from column 16 on are never objects.
    EXPECT_TRUE(measure(drawn(20, {"#...............####", "#...............####"})).empty());
}

TEST_F(ScanCases, PixelsMeetingAtACornerAreOneObject) {
    // The pixels at (2,0), (3,1) and (2,2) touch at their corners and form one object of 3. The
    // pixel at (5,3) is three columns from its nearest neighbour in the row above, so it stays
    // separate.
    auto cells = measure(drawn(16, {"..#.....", "...#....", "..#.....", ".....#.."}));
    ASSERT_EQ(cells.size(), 2u);
    // Newest first: the lone pixel ended last.
    EXPECT_EQ(cells[0].area(), 1);
    EXPECT_EQ(cells[1].area(), 3);
}

TEST_F(ScanCases, SquareOfTenMeasures) {
    MM_IMAGE_HANDLE square = drawn(16, Square(1, 10, 12));
    auto cells = measure(square);
    ASSERT_EQ(cells.size(), 1u);
    // The values stand in the order of the measure types, 1 to 11, so type m is at values[m - 1].
    // The last is the sum of the grey levels: 100 pixels of 255 give 25500.
    const std::array<double, 11> expected = {100, 40,  10,  10,  14,   std::atan(1.0),
                                             1,   255, 255, 255, 25500};
    for (int m = 0; m < 11; ++m)
        EXPECT_DOUBLE_EQ(cells[0].values[m], expected[m]) << "measure " << m + 1;
    EXPECT_EQ(cells[0].topLeft.Position[0], 1u);
    EXPECT_EQ(cells[0].topLeft.Position[1], 0u);
    EXPECT_EQ(cells[0].bottomRight.Position[0], 10u);
    EXPECT_EQ(cells[0].bottomRight.Position[1], 9u);
    EXPECT_EQ(cells[0].number, 1);
    EXPECT_EQ(cells[0].name, "cells.tif");
    EXPECT_EQ(cells[0].xUnits, "um");
    EXPECT_EQ(cells[0].greyUnits, "counts");
    const std::vector<int32_t> types = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(cells[0].types, types);
    EXPECT_EQ(cells[0].names.front(), "Area");
    EXPECT_EQ(cells[0].names.back(), "Integ Grey Level");

    // The same handle is measured again, so the new resolution must be picked up by each call.
    // Lengths scale by 0.5 (40 to 20, 10 to 5) and the area by 0.5 * 0.5 (100 to 25).
    MM_SetXres(square, 0.5);
    MM_SetYres(square, 0.5);
    cells = measure(square);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_DOUBLE_EQ(cells[0].area(), 25);
    EXPECT_DOUBLE_EQ(cells[0].perimeter(), 20);
    EXPECT_DOUBLE_EQ(cells[0].values[2], 5);
    EXPECT_DOUBLE_EQ(cells[0].values[3], 5);
}

TEST_F(ScanCases, PerimeterCountsOfJoinsAndBranches) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        double area;
        double perimeter;
    };
    // Most of these perimeters equal the count of exposed pixel edges: the U has 7 pixels and 6
    // shared sides, so 7 * 4 - 6 * 2 = 16. The second case does not: edge counting gives 20 * 4 -
    // 25 * 2 = 30, while the scan's rule for a branch running past the end of the run above gives
    // 29. Keep that in mind before recomputing an expected value geometrically.
    const Case cases[] = {
        {"U joining two arms", {".#.#", ".#.#", ".###"}, 7, 16},
        {"branch past the branching run's end", {".##########", ".###..#######"}, 20, 29},
        {"upside-down U branching", {".###", ".#.#", ".#.#"}, 7, 16},
        {"ring: branch then join", {".#####", ".#...#", ".#####"}, 12, 24},
        {"a branch whose run also joins another object", {".#####.##", ".##.#####"}, 14, 24},
        {"single pixel", {"...#"}, 1, 4},
    };
    for (const Case& c : cases) {
        auto cells = measure(drawn(16, c.rows));
        ASSERT_EQ(cells.size(), 1u) << c.what;
        EXPECT_EQ(cells[0].area(), c.area) << c.what;
        EXPECT_EQ(cells[0].perimeter(), c.perimeter) << c.what;
    }
}

// Each tooth adds two pixels to a solid top run but one pixel to the rows below, so one run
// branches into as many separate runs as there are teeth. 101 teeth reach column 202, well inside
// the 223 columns examined at width 224, so the limit and not the image edge decides the outcome.
TEST_F(ScanCases, ConcavityLimitIsOneHundredFrontierRuns) {
    for (int teeth : {100, 101}) {
        std::string top(224, '.');
        std::string comb(224, '.');
        for (int t = 0; t < teeth; ++t) {
            top[1 + 2 * t] = '#';
            top[2 + 2 * t] = '#';
            comb[1 + 2 * t] = '#';
        }
        MessageLog log;
        // Starts at a value other than 0, so the success check proves that the call wrote the
        // code.
        int32_t rc = 1;
        auto cells = measure(drawn(224, {top, comb, comb}), &rc);
        if (teeth == 100) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(cells.size(), 1u);
        } else {
            EXPECT_EQ(rc, PSA_ERR_MEASURE);
            // Exceeding the limit gives no partial result: the caller gets an error and no cells.
            EXPECT_TRUE(cells.empty());
            EXPECT_TRUE(log.contains("Concavity exceeded -> increase concavity"));
        }
    }
}

TEST_F(ScanCases, FloatImagesNeedAWholeNumberGamma) {
    MM_IMAGE_HANDLE image = this->image(16, 4, MM_32_BIT_FLOAT);
    std::vector<float> pixels(64, 0.0f);
    // Both pixels lie in row 1, at columns 2 and 3, inside the examined range and next to each
    // other, so they form one object.
    pixels[16 + 2] = 3.0f;
    pixels[16 + 3] = 0.5f;
    write(image, pixels);

    MM_SetGamma(image, 1.5);
    MessageLog log;
    int32_t rc = 0;
    EXPECT_TRUE(measure(image, &rc).empty());
    EXPECT_EQ(rc, PSA_ERR_MEASURE);
    EXPECT_TRUE(log.contains("Calibration Error!"));

    // With gamma 2 the levels are squared: 0.5 becomes 0.25, 3 becomes 9, and their sum is 9.25.
    // The image that failed under 1.5 now measures, so the refusal leaves nothing behind on the
    // handle.
    MM_SetGamma(image, 2.0);
    auto cells = measure(image, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_DOUBLE_EQ(cells[0].values[7], 0.25);
    EXPECT_DOUBLE_EQ(cells[0].values[8], 9.0);
    EXPECT_DOUBLE_EQ(cells[0].values[10], 9.25);

    // A negative pixel is refused even though gamma is a whole number and its square would be a
    // valid 0.25. rc is 0 from the call before, so the error code has to come from this one.
    pixels[16 + 3] = -0.5f;
    write(image, pixels);
    EXPECT_TRUE(measure(image, &rc).empty());
    EXPECT_EQ(rc, PSA_ERR_MEASURE);
}

TEST_F(ScanCases, MeasureRectBoundsColumnsStrictlyAndRowsInclusively) {
    MM_IMAGE_HANDLE image = this->image(48, 32, MM_8_BIT_GREY);
    write(image, std::vector<uint8_t>(48 * 32, 200));
    struct Case {
        PSA_RECT rect;
        size_t cells;
        uint32_t left, top, right, bottom;
    };
    // Left and right are exclusive, top and bottom inclusive: {10, 5, 30, 20} gives columns 11..29
    // and rows 5..20. Column 0 can therefore be reached only with a left below 0, as in the case
    // of -5. The {7, 3, 7, 3} case shows that equal sides select the whole plane wherever they
    // lie, not just at zero. Reversed or outlying rectangles succeed with no cells.
    const Case cases[] = {
        {{10, 5, 30, 20}, 1, 11, 5, 29, 20},
        {{0, 0, 0, 0}, 1, 1, 0, 47, 31}, // equal sides: every row, columns 1..P-1
        {{7, 3, 7, 3}, 1, 1, 0, 47, 31},
        {{-5, -5, 500, 500}, 1, 0, 0, 47, 31}, // clipped to the plane
        {{30, 5, 10, 20}, 0, 0, 0, 0, 0},      // left above right
        {{10, 20, 30, 5}, 0, 0, 0, 0, 0},      // top above bottom
        {{60, 40, 90, 50}, 0, 0, 0, 0, 0},     // outside the plane
    };
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.rect.left) + "," + std::to_string(c.rect.top) +
                               "," + std::to_string(c.rect.right) + "," +
                               std::to_string(c.rect.bottom);
        int32_t rc = 1;
        auto cells = measure(image, &rc, c.rect);
        EXPECT_EQ(rc, 0) << at;
        ASSERT_EQ(cells.size(), c.cells) << at;
        // An empty result has no cells[0] to look at.
        if (c.cells == 0)
            continue;
        EXPECT_EQ(cells[0].topLeft.Position[0], c.left) << at;
        EXPECT_EQ(cells[0].topLeft.Position[1], c.top) << at;
        EXPECT_EQ(cells[0].bottomRight.Position[0], c.right) << at;
        EXPECT_EQ(cells[0].bottomRight.Position[1], c.bottom) << at;
    }
}

TEST_F(ScanCases, BackgroundIsBackground1OrBackground2) {
    MM_IMAGE_HANDLE image = drawn(16, {".###......", ".###......"});
    std::vector<uint8_t> pixels(32, 255);
    for (int x : {2, 3, 4})
        pixels[x] = pixels[16 + x] = 0;
    // A value that is neither background, so the pixel counts as object under both settings.
    pixels[9] = 100;
    write(image, pixels);
    // Background2 0: every pixel that is not 0 (columns 1 and 5..15).
    auto cells = measure(image, nullptr, WholePlane(), 0, 255, 0);
    // The zeros in columns 2..4 fill both rows and cut the rest in two: column 1 gives 2 pixels,
    // columns 5..15 give 11 * 2 = 22. The areas are added so that the check does not depend on the
    // order of the cells.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].area() + cells[1].area(), 2 + 22);
    // Background1 255: every pixel that is not 255.
    cells = measure(image, nullptr, WholePlane(), 1, 255, 0);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].area() + cells[1].area(), 6 + 1);
    // A background no pixel can have: every examined pixel.
    cells = measure(image, nullptr, WholePlane(), 1, 0.5, 0);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].area(), 30);
}

TEST_F(ScanCases, GreyLevelsGoThroughTheCalibration) {
    MM_IMAGE_HANDLE image = drawn(16, {".##"});
    write(image, std::vector<uint8_t>{0, 3, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    struct Case {
        double gamma, gres, offset;
        double min, max;
    };
    // A level is raised to gamma, scaled by gres and shifted by offset; in the last case 3 and 5
    // become 3 * 2 + 1 = 7 and 5 * 2 + 1 = 11. The zeros around the pair stay background even when
    // an offset moves their calibrated value away from 0, otherwise the minimum would be -50 in
    // the fourth case and 1 in the last.
    const Case cases[] = {
        {0.0, 1.0, 0.0, 3, 5},       // gamma out of range counts as 1
        {2.0, 1.0, 0.0, 9, 25},      //
        {1.0, 100.0, 0.0, 300, 500}, // above the 8-bit range
        {1.0, 1.0, -50.0, -47, -45}, // all below zero
        {9.0, 2.0, 1.0, 7, 11},      // gamma above 5 counts as 1
    };
    for (const Case& c : cases) {
        MM_SetGamma(image, c.gamma);
        MM_SetGres(image, c.gres);
        MM_SetOffset(image, c.offset);
        auto cells = measure(image);
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_DOUBLE_EQ(cells[0].values[7], c.min) << c.gamma << " " << c.gres;
        EXPECT_DOUBLE_EQ(cells[0].values[8], c.max) << c.gamma << " " << c.gres;
        EXPECT_DOUBLE_EQ(cells[0].values[10], c.min + c.max);
    }
}

TEST_F(ScanCases, PixelTypesReadAndRefused) {
    // 8-bit binary is read one byte a pixel, 12-bit masked to 12 bits.
    MM_IMAGE_HANDLE binary = image(16, 10, MM_8_BIT_BINARY);
    std::vector<uint8_t> bits(160, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 1; x <= 10; ++x)
            bits[y * 16 + x] = 1;
    write(binary, bits);
    auto cells = measure(binary);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].area(), 100);

    MM_IMAGE_HANDLE twelve = image(16, 1, MM_12_BIT_GREY);
    std::vector<uint16_t> words(16, 0);
    // Masking with 0x0FFF turns 0x1005 into 5 and 0xF000 into 0. Without the mask the middle word
    // would join its neighbours into one object; with it there are two, the later one first.
    words[2] = 0x1005; // 5
    words[3] = 0xF000; // 0: background
    words[4] = 0x0FFF;
    write(twelve, words);
    cells = measure(twelve);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1].values[8], 5);
    EXPECT_EQ(cells[0].values[8], 4095);

    MessageLog log;
    int32_t rc = 0;
    EXPECT_TRUE(measure(image(16, 4, MM_24_BIT_COLOUR), &rc).empty());
    EXPECT_EQ(rc, PSA_ERR_MEASURE);
    EXPECT_TRUE(log.contains("PSA: Unsupported image type!"));
}

TEST_F(ScanCases, ResolutionsMustBePositiveAndUnitsAlike) {
    MM_IMAGE_HANDLE image = drawn(16, Square(1, 4, 4));
    for (double bad : {0.0, -1.0}) {
        MM_SetXres(image, bad);
        MessageLog log;
        int32_t rc = 0;
        EXPECT_TRUE(measure(image, &rc).empty());
        EXPECT_EQ(rc, PSA_ERR_MEASURE);
        EXPECT_TRUE(log.contains("Calibration Error!"));
        // Restores a valid resolution, so that after the loop the units are the one thing left to
        // refuse.
        MM_SetXres(image, 1.0);
    }
    // Differs from the X units "um" in letter case alone, which is enough for a mismatch.
    MM_SetYunits(image, "UM");
    MessageLog log;
    int32_t rc = 0;
    EXPECT_TRUE(measure(image, &rc).empty());
    EXPECT_EQ(rc, PSA_ERR_MEASURE);
    EXPECT_TRUE(log.contains("Callibration Units Mismatch!"));
}

TEST_F(ScanCases, MoreThan65535ParticlesKeepDistinctNumbers) {
    const uint32_t width = 1024;
    const uint32_t height = 260;
    MM_IMAGE_HANDLE image = this->image(width, height, MM_8_BIT_GREY);
    std::vector<uint8_t> dots(std::size_t(width) * height, 0);
    // Steps of two in both directions keep the dots from touching even at corners. Rows 0..258
    // give 130 and columns 2..1022 give 511, so there are 66430 objects, more than 16 bits can
    // number.
    for (uint32_t y = 0; y < height; y += 2)
        for (uint32_t x = 2; x < width; x += 2)
            dots[std::size_t(y) * width + x] = 255;
    write(image, dots);
    auto cells = measure(image);
    ASSERT_EQ(cells.size(), 130u * 511u);
    std::set<int32_t> numbers;
    for (const CellCopy& c : cells)
        numbers.insert(c.number);
    // Numbers that wrapped after 65535 would repeat and make the set smaller than the list. The
    // largest number must also equal the count.
    EXPECT_EQ(numbers.size(), cells.size());
    EXPECT_EQ(*numbers.rbegin(), int32_t(cells.size()));
}

} // namespace scan_cases_test
} // namespace cellmetrics::test

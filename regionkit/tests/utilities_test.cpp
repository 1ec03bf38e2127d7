/*
 * Checks three small helpers: scaling points in place, formatting one number with a caller's
 * pattern, and reading an image's calibration. The first two work on plain arrays and strings. The
 * calibration test needs an image from the store fixture, and passes the calibration it reads on
 * to a chain area calculation.
 */
#include "platform/global_memory.h"
#include "regionkit/regionkit.h"

#include "store_session.h"

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace utilities_test {

// Each axis has its own factor, and 0.5 is added before the cut to an integer: 3 * 1.5 + 0.5 = 5,
// and 5 * 0.5 + 0.5 = 3.
TEST(RescalePoints, RoundsHalfUpPerAxisInPlace) {
    POINT pts[] = {{3, 5}, {0, 0}, {-3, 10}};
    EXPECT_EQ(ROI_RescalePoints(pts, 3, 1.5, 0.5), 1);
    EXPECT_EQ(pts[0].x, 5);
    EXPECT_EQ(pts[0].y, 3);
    EXPECT_EQ(pts[1].x, 0);
    EXPECT_EQ(pts[2].x, -4); // -4.5 + 0.5 truncated toward zero
    EXPECT_EQ(pts[2].y, 5);
    // The products, 2e10 either way, do not fit a 32-bit coordinate and stop at its limits.
    POINT huge[] = {{2000000000, -2000000000}};
    EXPECT_EQ(ROI_RescalePoints(huge, 1, 10.0, 10.0), 1);
    EXPECT_EQ(huge[0].x, 2147483647);
    EXPECT_EQ(huge[0].y, -2147483647 - 1);
}

TEST(Sprintf, FormatsOneFloatingConversionAndRefusesEverythingElse) {
    struct Case {
        const char* pattern;
        double value;
        const char* expected; // null: refused with 0
    };
    // Flags, width, precision, an l and %% are accepted around a single floating conversion. A
    // star would read an argument that is not passed, and %s, %n, %d and %Lf expect another type
    // than double.
    const Case cases[] = {
        {"%.5g", 3.14159265, "3.1416"},
        {"%4f", 2.5, "2.500000"},
        {"%lf", 1.25, "1.250000"},
        {"%E", 1234.5, "1.234500E+03"},
        {"x = %+08.2f mm (100%%)", -3.14159, "x = -0003.14 mm (100%)"},
        {"%-6.1G|", 0.5, "0.5   |"},
        {"%s", 1.0, nullptr},
        {"%n", 1.0, nullptr},
        {"%f%f", 1.0, nullptr},
        {"%*f", 1.0, nullptr},
        {"%.*f", 1.0, nullptr},
        {"%Lf", 1.0, nullptr},
        {"%d", 1.0, nullptr},
        {"no conversion", 1.0, nullptr},
        {"%", 1.0, nullptr},
        {"%99999f", 1.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        char out[300] = "untouched";
        std::string pattern = c.pattern;
        const int n = ROI_Sprintf(c.value, pattern.data(), out);
        if (c.expected) {
            EXPECT_EQ(std::string(out), c.expected);
            EXPECT_EQ(n, static_cast<int>(std::string(c.expected).size()));
        } else {
            EXPECT_EQ(n, 0);
        }
    }
    // Long results are cut at 255 characters.
    char out[300];
    // 200 letters and a field 300 wide would make 500 characters; the result stops at 255, which
    // with its terminator takes 256 of the 300 bytes.
    std::string wide(200, 'a');
    wide.append("%300.250f");
    EXPECT_EQ(ROI_Sprintf(1.0, wide.data(), out), 255);
    EXPECT_EQ(std::string(out).size(), 255u);
}

class Calibration : public pixeltest::StoreSession {};

TEST_F(Calibration, ComesFromTheImageHeader) {
    const MM_IMAGE_HANDLE image = create(8, 8, 1, 3);
    ASSERT_NE(image, 0u);
    MM_SetXres(image, 0.25);
    MM_SetYres(image, 0.5);
    MM_SetGres(image, 2.0);
    MM_SetUnits(image, 0, "um");
    MM_SetUnits(image, 1, "um");
    MM_SetDimName(image, 0, "x axis");
    ROI_CALIBRATION cal;
    // The filler bytes make a field that the call leaves unwritten differ from the expected
    // values.
    std::memset(&cal, 0x7F, sizeof cal);
    ASSERT_EQ(ROI_GetCalibration(image, &cal), 1);
    EXPECT_EQ(cal.XUnitsPerPixel, 0.25);
    EXPECT_EQ(cal.YUnitsPerPixel, 0.5);
    EXPECT_EQ(cal.ZUnitsPerPixel, 2.0);
    EXPECT_STREQ(cal.XUnits, "um");
    EXPECT_STREQ(cal.YUnits, "um");
    EXPECT_STREQ(cal.XName, "x axis");
    // Equal units: the square's area is calibrated.
    POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::uint32_t chain = ROI_CreateChainFromPoints(square, 4, 1);
    double area = 0, perimeter = 0;
    EXPECT_EQ(ROI_CalculateChainArea(chain, &cal, &area, &perimeter), 1);
    // The 4 x 4 square has 16 pixels of 0.25 x 0.5 um, an area of 2.
    EXPECT_DOUBLE_EQ(area, 16 * 0.25 * 0.5);
    GlobalFree(chain);
}

} // namespace utilities_test

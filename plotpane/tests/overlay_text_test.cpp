// The numbers, times, stamp texts, screen mapping and marker scaling that
// overlay rendering works out, as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "overlay_text.h"
#include "point_mask.h"

namespace {

// The plain results here take at most seven characters: 12.345678 is rounded to 12.3457, and
// -1234.5 just fits, while -1234.56 would need eight and turns to an exponent with three decimals.
// Trailing zeros are dropped in plain notation but kept in the exponent form.
TEST(OverlayText, MeasurementNumbersAndTimes) {
    const std::vector<std::pair<double, std::string>> numbers = {{0.5, "0.5"},
                                                                 {12.345678, "12.3457"},
                                                                 {250000, "2.500E+05"},
                                                                 {-1234.5, "-1234.5"},
                                                                 {-1234.56, "-1.235E+03"},
                                                                 {0.00005, "5.000E-05"},
                                                                 {-0.25, "-0.25"},
                                                                 {0.0, "0"},
                                                                 {12.5, "12.5"},
                                                                 {99999.0, "99999"},
                                                                 {0.001234, "0.00123"},
                                                                 {5.0, "5"}};
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(plotpane::ConvertFloatToString(value), text) << value;
    // 3723004 ms is 3600000 + 120000 + 3004. Hours are not padded; the other parts are.
    EXPECT_EQ(plotpane::MsToHmsms(3723004), "1:02:03.004");
    EXPECT_EQ(plotpane::MsToHmsms(65000), "0:01:05.000");
    EXPECT_EQ(plotpane::MsToHmsms(0), "0:00:00.000");
}

// Titles match without regard to case. A dimension's text is the name, a space, the value, a space
// and the units, and the spaces stay when the name or units are switched off, hence the blanks
// around the time. The time dimension shows 65000 as a clock time, and an unknown title gives
// nullopt, not an empty string.
TEST(OverlayText, StampTitles) {
    plotpane::ImageDetails d;
    d.ImageName = "cells";
    d.CreatedDate = "01/02/2026";
    d.CurrentTime = "10:11:12";
    d.EventText = "drug added";
    d.DimNames[0] = "Z";
    d.DimUnits[0] = "um";
    d.StampValues[0] = 12.5;
    d.DimNames[1] = "Time";
    d.DimUnits[1] = "ms";
    d.StampValues[1] = 65000;
    struct Case {
        const char* title;
        bool value, name, units;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"image name", true, false, false, "cells"},
        {"Creation Date", true, false, false, "01/02/2026"},
        {"CURRENT TIME", true, false, false, "10:11:12"},
        {"Event", true, false, false, "drug added"},
        {"z", true, false, true, " 12.5 um"},
        {"Z", true, true, true, "Z 12.5 um"},
        {"TIME", true, false, false, " 0:01:05.000 "},
        {"Elsewhere", true, true, true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plotpane::StampText(d, c.title, c.value, c.name, c.units), c.text) << c.title;
    EXPECT_EQ(plotpane::MarkerKey(3.0), "Marker 3");
    EXPECT_EQ(plotpane::MarkerKey(3.9), "Marker 3");
}

// Stamps come from image files: values beyond int and values that are no
// number name the nearest int, and no number names 0.
TEST(OverlayText, StampsOutsideIntNameTheNearestInt) {
    const double inf = HUGE_VAL, nan = std::nan("");
    const std::vector<std::pair<double, std::string>> markers = {
        {2.9, "Marker 2"},          {-2.9, "Marker -2"},
        {3e9, "Marker 2147483647"}, {-3e9, "Marker -2147483648"},
        {inf, "Marker 2147483647"}, {-inf, "Marker -2147483648"},
        {nan, "Marker 0"}};
    // Casting a double outside int's range, or one that is no number, is undefined in C++, so such
    // stamps have to be dealt with before the cast. In range the fraction is cut towards zero:
    // -2.9 gives -2.
    for (const auto& [stamp, key] : markers)
        EXPECT_EQ(plotpane::MarkerKey(stamp), key) << stamp;
    plotpane::ImageDetails d;
    d.DimNames[0] = "Time";
    // 3e9 is held to 2147483647 ms, which is 596 hours, 31 minutes and 23.647 seconds.
    const std::vector<std::pair<double, std::string>> times = {{nan, " 0:00:00.000 "},
                                                               {3e9, " 596:31:23.647 "}};
    for (const auto& [stamp, text] : times) {
        d.StampValues[0] = stamp;
        EXPECT_EQ(plotpane::StampText(d, "time", true, false, false), text) << stamp;
    }
}

TEST(OverlayText, ScreenMappingAndLabelThreshold) {
    plotpane::ScreenMapping same;
    same.SourceRect = RECT{0, 0, 100, 80};
    same.DestRect = RECT{150, 110, 250, 190};
    same.SourceWidth = same.DestWidth = 100;
    same.SourceHeight = same.DestHeight = 80;
    plotpane::ScreenMapping twice = same;
    twice.DestWidth = 200;
    twice.DestHeight = 160;
    twice.DestRect = RECT{0, 0, 200, 160};
    twice.SourceRect = RECT{10, 20, 110, 100};
    struct Case {
        const plotpane::ScreenMapping* m;
        POINT in, out;
    };
    // At double size an image pixel maps to the middle of its 2 by 2 block: (10, 20) is the source
    // origin and gives (1, 1), and (5, 20) gives -5 * 2 + 1 = -9. Points outside the source
    // rectangle are mapped on and not clamped.
    const std::vector<Case> cases = {
        {&same, {0, 0}, {150, 110}}, {&same, {99, 79}, {249, 189}}, {&twice, {10, 20}, {1, 1}},
        {&twice, {11, 21}, {3, 3}},  {&twice, {9, 19}, {-1, -1}},   {&twice, {5, 20}, {-9, 1}},
    };
    for (const Case& c : cases) {
        const POINT p = plotpane::ToScreen(*c.m, c.in);
        EXPECT_EQ(p.x, c.out.x) << c.in.x;
        EXPECT_EQ(p.y, c.out.y) << c.in.y;
    }
    EXPECT_EQ(plotpane::ScreenPenWidth(twice, 3), 6);
    // A default-made mapping leaves the pen width as it is.
    EXPECT_EQ(plotpane::ScreenPenWidth(plotpane::ScreenMapping{}, 3), 3);
    EXPECT_EQ(plotpane::LabelThreshold(100), 0);
    EXPECT_EQ(plotpane::LabelThreshold(3), 1);
    EXPECT_EQ(plotpane::LabelThreshold(32), 14);
}

TEST(PointMask, ScalingNamesAndArms) {
    // Bits run row by row, and 0 is the value that paints. One step up doubles both sides, so the
    // single 0 becomes a 2 by 2 block in the top-left corner.
    plotpane::PointMask m{2, 2, {0, 1, 1, 1}};
    const plotpane::PointMask up = plotpane::ScaleMask(m, 1);
    EXPECT_EQ(up.width, 4);
    EXPECT_EQ(up.bits, (std::vector<std::uint8_t>{0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    // Shrinking keeps a painting pixel wherever its block had one.
    const plotpane::PointMask down = plotpane::ScaleMask(m, -1);
    EXPECT_EQ(down.width, 1);
    EXPECT_EQ(down.bits, (std::vector<std::uint8_t>{0}));
    // Two halvings take the width from 2 to 1 to 0, so the result is an empty mask.
    EXPECT_EQ(plotpane::ScaleMask(m, -2).width, 0);
    EXPECT_EQ(plotpane::CrossArm(0), 4);
    EXPECT_EQ(plotpane::CrossArm(1), 8);
    EXPECT_EQ(plotpane::CrossArm(-3), 0);
    // The name starts after the last slash or backslash and ends at its first dot, so ".v1" goes
    // as well.
    EXPECT_EQ(plotpane::MarkerName("C:\\marks\\star.v1.bmp"), "star");
    EXPECT_EQ(plotpane::MarkerName("/home/u/dot.bmp"), "dot");
    EXPECT_EQ(plotpane::MarkerName("plain"), "plain");
}

} // namespace

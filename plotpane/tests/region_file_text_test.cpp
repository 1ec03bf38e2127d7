// The region file's value texts: point lists as the reader takes them,
// strict decimals, either decimal separator, font styles and heights.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "region_file_text.h"

namespace {

// Folds a refused list into the word "error", so one string comparison covers both outcomes. An
// accepted list is written out again, so the tables compare the normal form: "-5,+7;" is expected
// back as "-5,7;".
std::string Points(const std::optional<std::vector<POINT>>& points) {
    if (!points)
        return "error";
    return plotpane::FormatRegionPoints(*points);
}

TEST(RegionFileText, PointListsAreTakenWhileASemicolonFollows) {
    struct Case {
        const char* text;
        std::size_t limit;
        const char* points;
    };
    // Reaching the limit ends the reading without an error, so four points under a limit of 3 give
    // the first three. A malformed point that is reached refuses the whole list, even after a good
    // one, as in "1,2;x,2;".
    const std::vector<Case> cases = {
        {"10,20;11,21;", 10, "10,20;11,21;"},
        {"10,20;", 10, "10,20;"},
        {"10,20", 10, "10,20;"},
        {"10,20;11,21", 10, "10,20;"}, // the cut point without its ";" is not read
        {"1,1;2,2;3,3;4,4;", 3, "1,1;2,2;3,3;"},
        {"-5,+7;", 10, "-5,7;"},
        {"", 10, "error"},
        {"1;2,2;", 10, "error"},
        {"1,2;x,2;", 10, "error"},
        {"1,2,3;", 10, "error"},
        {" 1,2;", 10, "error"},
        {"99999999999,1;", 10, "error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Points(plotpane::ParseRegionPoints(c.text, c.limit)), c.points) << c.text;
}

TEST(RegionFileText, NumbersStylesAndHeights) {
    EXPECT_EQ(plotpane::ParseDecimal("-12"), -12);
    EXPECT_EQ(plotpane::ParseDecimal("$1F"), std::nullopt);
    EXPECT_EQ(plotpane::ParseDecimal(""), std::nullopt);
    EXPECT_EQ(plotpane::ParseDecimalFloat("2,75"), 2.75);
    EXPECT_EQ(plotpane::ParseDecimalFloat("2.75"), 2.75);
    EXPECT_EQ(plotpane::ParseDecimalFloat("two"), std::nullopt);
    EXPECT_EQ(plotpane::FormatRegionFloat(12.5), "12.5");
    EXPECT_EQ(plotpane::FormatRegionFloat(0.1), "0.1");
    OverlayFontRecord font;
    plotpane::ApplyFontStyle("YNYN", font);
    EXPECT_TRUE(font.Bold && !font.Italic && font.Underline && !font.StrikeOut);
    EXPECT_EQ(plotpane::FontStyleLetters(font), "YNYN");
    // The font still carries Bold and Underline from "YNYN". A short style clears the flags it has
    // no letter for, so Underline has to go and the result is "YNNN".
    plotpane::ApplyFontStyle("Y", font);
    EXPECT_EQ(plotpane::FontStyleLetters(font), "YNNN");
    // The height is the size times 4/3, negated, with the fraction dropped: 12 gives 16, 10 gives
    // 13.33 and so -13, 15 gives 20.
    EXPECT_EQ(plotpane::HeightForSize(12), -16);
    EXPECT_EQ(plotpane::HeightForSize(10), -13);
    EXPECT_EQ(plotpane::HeightForSize(15), -20);
}

} // namespace

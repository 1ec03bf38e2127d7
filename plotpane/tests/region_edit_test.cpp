// The region editor's arithmetic: typed positions and sizes landing on an
// object's points within its image, calibrated scale-bar lengths and the
// number conversions the editor reads its boxes with.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plotpane/OverlayTypes.h"
#include "region_edit.h"

namespace {

using plotpane::ApplyGeometryEdit;
using plotpane::EditedGeometry;
using plotpane::GeometryField;

// Runs the region editor's calculations and text conversions over tables of inputs and expected
// results, without a window or surface. A geometry case holds one typed value, the field it was
// typed into, and the object's two points before and after; ApplyGeometryEdit also gets the image
// size and returns the new points. Corners are inclusive pixels, so a box from x 10 to 59 is 50
// wide. The other tests cover lengths in pixels, number parsing, where an empty optional means
// refused text, and line breaks.
struct GeometryCase {
    const char* what;
    int type;
    GeometryField field;
    long long value;
    EditedGeometry before;
    EditedGeometry after;
};

TEST(RegionEdit, TypedPositionsAndSizesStayInsideTheImage) {
    // A 100 x 60 image; a rectangle from (10, 10) to (59, 29).
    const EditedGeometry rect{{10, 10}, {59, 29}};
    // A line's fields set its ends directly: Width is X2 and Height is Y2, limited to 0..99 and
    // 0..59 while the other end stays put. X1 may therefore pass X2, as when 120 becomes 99 beside
    // an X2 of 40.
    const EditedGeometry line{{10, 10}, {40, 50}};
    // Moving a box keeps its size until the edge cuts it: Left 80 puts the right edge at 80 + 49 =
    // 129, cut to 99. Left stops at 98, leaving two columns. A new size keeps the left edge if it
    // fits; width 95 would end at 104, so the right edge becomes 99 and the left 99 - 94 = 5.
    const GeometryCase cases[] = {
        {"left moves, the width is cut at the edge",
         otRectangle,
         GeometryField::Left,
         80,
         rect,
         {{80, 10}, {99, 29}}},
        {"left at most two before the edge",
         otRectangle,
         GeometryField::Left,
         200,
         rect,
         {{98, 10}, {99, 29}}},
        {"left at least 0", otEllipse, GeometryField::Left, -7, rect, {{0, 10}, {49, 29}}},
        {"top keeps the height", otRectangle, GeometryField::Top, 30, rect, {{10, 30}, {59, 49}}},
        {"top cut at the bottom", otText, GeometryField::Top, 55, rect, {{10, 55}, {59, 59}}},
        {"a width past the image moves the left edge",
         otRectangle,
         GeometryField::Width,
         150,
         rect,
         {{0, 10}, {99, 29}}},
        {"a width that fits keeps the left edge",
         otStamp,
         GeometryField::Width,
         30,
         rect,
         {{10, 10}, {39, 29}}},
        {"a width that needs the left edge moved",
         otRectangle,
         GeometryField::Width,
         95,
         rect,
         {{5, 10}, {99, 29}}},
        {"a width of 1 is one pixel",
         otRectangle,
         GeometryField::Width,
         1,
         rect,
         {{10, 10}, {10, 29}}},
        {"a width of 0 counts as 1",
         otRectangle,
         GeometryField::Width,
         0,
         rect,
         {{10, 10}, {10, 29}}},
        {"a negative height counts as 1",
         otEllipse,
         GeometryField::Height,
         -20,
         rect,
         {{10, 10}, {59, 10}}},
        {"a height past the image",
         otScaleBar,
         GeometryField::Height,
         1000,
         rect,
         {{10, 0}, {59, 59}}},
        {"a line's X2 below 0", otLine, GeometryField::Width, -5, line, {{10, 10}, {0, 50}}},
        {"a line's Y2 past the image",
         otLine,
         GeometryField::Height,
         70,
         line,
         {{10, 10}, {40, 59}}},
        {"a scale line's X1", otScaleLine, GeometryField::Left, 120, line, {{99, 10}, {40, 50}}},
        {"a line's Y1 keeps the other end",
         otLine,
         GeometryField::Top,
         3,
         line,
         {{10, 3}, {40, 50}}},
        {"a huge value",
         otRectangle,
         GeometryField::Left,
         std::numeric_limits<int>::max(),
         rect,
         {{98, 10}, {99, 29}}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.what);
        const EditedGeometry g = ApplyGeometryEdit(c.type, c.field, c.value, c.before, 100, 60);
        EXPECT_EQ(g.p0.x, c.after.p0.x);
        EXPECT_EQ(g.p0.y, c.after.p0.y);
        EXPECT_EQ(g.p1.x, c.after.p1.x);
        EXPECT_EQ(g.p1.y, c.after.p1.y);
        // Boxes must keep left at or before right. Lines may run backwards, so they get a slack of
        // 1000, more than the 100-pixel image can use up.
        EXPECT_LE(g.p0.x, g.p1.x + (c.type == otLine || c.type == otScaleLine ? 1000 : 0));
    }
}

TEST(RegionEdit, CalibratedLengthsInPixels) {
    struct Case {
        double length, resolution;
        int imageSize, pixels;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The results are those of adding a half and then truncating: 10.2 / 0.5 = 20.4 becomes 20.9
    // and gives 20, while 10.3 / 0.5 = 20.6 becomes 21.1 and gives 21. Huge and infinite quotients
    // must be limited before the conversion to int, which is undefined for values out of range.
    const Case cases[] = {
        {10.0, 0.5, 100, 20},
        {10.2, 0.5, 100, 20}, // 20.9 truncated
        {10.3, 0.5, 100, 21},
        {7.0, 0.0, 100, 7},    // a resolution of 0 counts as 1
        {1e9, 0.5, 100, 100},  // limited to the image
        {1.0, 1e-300, 64, 64}, // a quotient past every integer
        {-4.0, 1.0, 100, 0},   // below 0 ends at 0
        {5.0, -1.0, 100, 0},   // so does a negative resolution
        {inf, 1.0, 100, 100},  //
        {3.0, 1.0, 0, 1},      // an image of no size still allows 1
        {std::nan(""), 1.0, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plotpane::CalibratedPixels(c.length, c.resolution, c.imageSize), c.pixels)
            << c.length << " / " << c.resolution;
}

TEST(RegionEdit, NumberTextsAsTheClassLibraryReadsThem) {
    struct IntCase {
        const char* text;
        std::optional<int> value;
    };
    // Hexadecimal may fill 32 bits and is taken as a bit pattern, so $FFFFFFFF is -1, yet decimal
    // 2147483648 is refused as too large. $100000000 needs a 33rd bit. Leading blanks are
    // accepted, trailing ones are not.
    const IntCase ints[] = {
        {"80", 80},
        {"  -5", -5},
        {"+7", 7},
        {"$1F", 31},
        {"0x10", 16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", {}},
        {"abc", {}},
        {"", {}},
        {"12 ", {}},
        {"1.5", {}},
        {"--3", {}},
        {"$", {}},
        {"$100000000", {}},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(plotpane::StrToInt(c.text), c.value) << '"' << c.text << '"';

    struct FloatCase {
        const char* text;
        std::optional<double> value;
    };
    // Here blanks are allowed on both sides. The words inf and nan and hexadecimal are refused
    // although the C library's strtod takes them, and so is 1e999, which overflows a double.
    const FloatCase floats[] = {
        {"10.2", 10.2}, {" 1e3 ", 1000.0}, {"-0.5", -0.5}, {"+2", 2.0}, {".25", 0.25},
        {"abc", {}},    {"", {}},          {"inf", {}},    {"nan", {}}, {"1e999", {}},
        {"0x10", {}},   {"1,5", {}},       {"1.2.3", {}},
    };
    for (const FloatCase& c : floats)
        EXPECT_EQ(plotpane::StrToFloat(c.text), c.value) << '"' << c.text << '"';

    EXPECT_EQ(plotpane::IntConversionMessage("abc"), "'abc' is not a valid integer value.");
    EXPECT_EQ(plotpane::FloatConversionMessage("x"), "'x' is not a valid floating point value.");
}

TEST(RegionEdit, LabelLinesAndMemoLines) {
    // CR LF must count as one break, or "one" and "two" would get an empty line between them.
    EXPECT_EQ(plotpane::MemoTextOfLabel("one\r\ntwo\rthree\nfour"), "one\ntwo\nthree\nfour");
    EXPECT_EQ(plotpane::LabelOfMemoText("one\ntwo"), "one\r\ntwo");
    // The empty line in the middle and the break at the end must both survive the way there and
    // back.
    EXPECT_EQ(plotpane::MemoTextOfLabel(plotpane::LabelOfMemoText("a\n\nb\n")), "a\n\nb\n");
}

} // namespace

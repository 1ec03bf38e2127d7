// The exported overlay object: construction, points and box, texts, the
// region of its area against a numpy winding-number model of pixel
// centres, and its run-length mask made and freed through regionkit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "overlay_shape.h"
#include "platform/global_memory.h"
#include "platform/region.h"
#include "plotpane/TarvineOverlayObject.h"
#include "regionkit/regionkit.h"
#include "testsupport/testsupport.h"

namespace {

// An object in a 100 x 100 image, its last point set.
std::unique_ptr<TTarvineOverlayObject> MakeObject(ZQOverlayType type, POINT first, POINT last) {
    // Builds the object in the order a mouse drag would: the constructor places the first point,
    // and SetLastPoint then moves the end point. The image size is set before that call.
    auto o = std::make_unique<TTarvineOverlayObject>(first, type, 0);
    o->SetImageWidth(100);
    o->SetImageHeight(100);
    o->SetLastPoint(last);
    return o;
}

// A rectangle is built from one point but holds two, the second one pixel further on both axes:
// (10,20) gives (11,21), so the box is never empty at the start. Indices count from zero, so index
// 2, equal to the count, is refused like -1.
TEST(OverlayObject, ConstructionGivesThePartsStartingValues) {
    TTarvineOverlayObject rect({10, 20}, otRectangle, 0);
    RECT box;
    rect.GetBoundingRect(&box);
    POINT p;
    ASSERT_EQ(rect.GetNumberOfPoints(), 2);
    ASSERT_EQ(rect.GetPoint(&p, 1), 1);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);
    EXPECT_EQ(rect.GetPoint(&p, 2), 0);
    EXPECT_EQ(rect.GetPoint(&p, -1), 0);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 11);
    EXPECT_EQ(box.bottom, 21);
    // A COLORREF keeps red in its low byte, so 0x0000FF is red. The same value appears as
    // Colour(255) in the description text below.
    EXPECT_EQ(rect.GetActualOverlayColour(), 0x0000FFu);
    EXPECT_EQ(rect.GetSizeOfLabel(), 0);
    EXPECT_EQ(rect.GetFont(), nullptr);

    TTarvineOverlayObject point({10, 20}, otPoint, 0);
    point.GetBoundingRect(&box);
    EXPECT_EQ(point.GetNumberOfPoints(), 1);
    // A point's box reaches the selection range, 5 at the start, to each side: 10 - 5 = 5 and 10 +
    // 5 = 15. The area counts both edges, so it is 11 x 11 = 121 and not 10 x 10.
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 15);
    EXPECT_EQ(box.right, 15);
    EXPECT_EQ(box.bottom, 25);
    EXPECT_EQ(point.GetBoundingArea(), 121);

    char text[32];
    EXPECT_STREQ(TTarvineOverlayObject({0, 0}, otText, 0).GetLabel(text), "Text");
    EXPECT_STREQ(TTarvineOverlayObject({0, 0}, otStamp, 0).GetLabel(text), "Image Name");
    bool value, name, units;
    rect.GetStampSelection(&value, &name, &units);
    EXPECT_TRUE(value);
    EXPECT_FALSE(name || units);
    // The three choices share one flag word. With value off and the other two on, the bits 0x02
    // and 0x04 remain, which gives 0x06.
    rect.SetStampSelection(false, true, true);
    EXPECT_EQ(rect.StampFlags, 0x06u);
}

TEST(OverlayObject, PointEditsFollowTheirRules) {
    TTarvineOverlayObject rect({10, 20}, otRectangle, 0);
    // A return of 1 does not mean that the point was taken as given. (3,3) lies above and to the
    // left of the first point, and the rectangle's second point still reads (11,21).
    EXPECT_EQ(rect.SetLastPoint({3, 3}), 1);
    POINT p;
    rect.GetPoint(&p, 1);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);

    // A line may run up and to the left. Its box is put in order from both ends, so left comes
    // from the last point (3) and bottom from the first (20).
    TTarvineOverlayObject line({10, 20}, otLine, 0);
    line.SetLastPoint({3, 3});
    RECT box;
    line.GetBoundingRect(&box);
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.bottom, 20);
    EXPECT_EQ(line.AddPoint({1, 1}), 0);
    EXPECT_EQ(line.SetSelectionRange(3), 0);

    TTarvineOverlayObject point({10, 20}, otPoint, 0);
    // As with the rectangle above, 1 is returned though the value 3 is not stored: the range stays
    // 5, while 9 is accepted.
    EXPECT_EQ(point.SetSelectionRange(3), 1);
    EXPECT_EQ(point.GetSelectionRange(), 5);
    EXPECT_EQ(point.SetSelectionRange(9), 1);
    EXPECT_EQ(point.GetSelectionRange(), 9);

    TTarvineOverlayObject poly({10, 10}, otPolygon, 0);
    // The polygon already holds (10,10) and (11,11), so this is its third point.
    EXPECT_EQ(poly.AddPoint({50, 5}), 1);
    poly.GetBoundingRect(&box);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 50);
    // Here 0 means that a point was removed and 1 that none could be, the reverse of AddPoint. The
    // point handed back is the one that is now last, x = 11, not the removed x = 50. The first
    // point always stays.
    EXPECT_EQ(poly.UndoLastPoint(&p), 0);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(poly.GetNumberOfPoints(), 2);
    EXPECT_EQ(poly.UndoLastPoint(&p), 0);
    EXPECT_EQ(poly.GetNumberOfPoints(), 1);
    EXPECT_EQ(poly.UndoLastPoint(&p), 1);
    EXPECT_EQ(poly.GetNumberOfPoints(), 1);

    // Out-of-range indices are ignored rather than written past the points.
    EXPECT_EQ(poly.SetPoint({1, 1}, 5), 0);
    EXPECT_EQ(poly.GetNumberOfPoints(), 1);
}

TEST(OverlayObject, TranslationNotifiesAndMayHaveItsDeltaChanged) {
    auto rect = MakeObject(otRectangle, {20, 20}, {40, 40});
    std::vector<std::string> calls;
    rect->OnBeginTranslate = [&](TTarvineOverlayObject*) { calls.push_back("begin"); };
    // The delta arrives by reference, so the handler can replace it before the points move.
    // TranslatePoints subtracts it: with x changed from 10 to 2 the left edge goes from 20 to 18,
    // not to 10.
    rect->OnTranslate = [&](TTarvineOverlayObject*, POINT& d, int mode) {
        calls.push_back("translate " + std::to_string(mode));
        d.x = 2;
    };
    EXPECT_EQ(rect->TranslatePoints({10, 0}, 0), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "translate 0"}));
    RECT box;
    rect->GetBoundingRect(&box);
    EXPECT_EQ(box.left, 18);

    // For a polygon the target's left and top place the box and its size is kept, so the zero
    // right and bottom do no harm. The points span y 10 to 30, and moving the top to 60 puts the
    // bottom at 80.
    RECT to{50, 60, 0, 0};
    TTarvineOverlayObject poly({10, 10}, otPolygon, 0);
    poly.SetImageWidth(100);
    poly.SetImageHeight(100);
    poly.AddPoint({20, 30});
    EXPECT_EQ(poly.SetBoundingRect(&to), 1);
    poly.GetBoundingRect(&box);
    EXPECT_EQ(box.left, 50);
    EXPECT_EQ(box.top, 60);
    EXPECT_EQ(box.bottom, 80);
    // A rectangle, unlike the polygon, also takes the right and bottom edges, which become its
    // second point.
    RECT r2{5, 6, 70, 80};
    EXPECT_EQ(rect->SetBoundingRect(&r2), 1);
    POINT p;
    rect->GetPoint(&p, 1);
    EXPECT_EQ(p.x, 70);
    EXPECT_EQ(p.y, 80);
}

TEST(OverlayObject, TextsHaveSizedFormsAndTheDescription) {
    auto rect = MakeObject(otRectangle, {1, 2}, {30, 40});
    rect->SetClassName("Nucleus");
    rect->SetLabel("12");
    char buffer[128];
    // Sizes include the terminating zero: seven letters need 8. The sized getters count it too, so
    // a size of 4 leaves room for "Nuc". With no name set the size is 0, not 1.
    EXPECT_EQ(rect->GetSizeOfClassName(), 8);
    EXPECT_STREQ(rect->GetClassNameA(buffer), "Nucleus");
    EXPECT_STREQ(rect->GetClassNameA(buffer, 4), "Nuc");
    EXPECT_STREQ(rect->GetLabel(buffer, 2), "1");
    // The description is delivered in the buffer while the return value is an empty string, so
    // callers must read the buffer.
    EXPECT_STREQ(rect->GetDescription(buffer), "");
    EXPECT_STREQ(buffer, "Nucleus Rectangle (1,2 : 30,40) Colour(255) Label(12)");
    rect->GetDescription(buffer, 10);
    EXPECT_STREQ(buffer, "Nucleus R");
    rect->SetClassName(nullptr);
    EXPECT_EQ(rect->GetSizeOfClassName(), 0);
    EXPECT_STREQ(rect->GetClassNameA(buffer), "");

    TTarvineOverlayObject text({0, 0}, otText, 0);
    text.GetDescription(buffer);
    EXPECT_STREQ(buffer, "No Overlay Present");

    // The class name "_Cycle" makes GetOverlayColour answer a colour other than the stored white.
    // Label "7" gives one, and label "seven" with ID 12 another. GetActualOverlayColour still
    // returns the stored value.
    rect->SetOverlayColour(0xFFFFFF);
    rect->SetClassName("_Cycle");
    rect->SetLabel("7");
    EXPECT_EQ(rect->GetOverlayColour(), 0x80FF80u);
    rect->SetLabel("seven");
    rect->SetUniqueID(12);
    EXPECT_EQ(rect->GetOverlayColour(), 0x8080FFu);
    EXPECT_EQ(rect->GetActualOverlayColour(), 0xFFFFFFu);

    OverlayFontRecord font;
    font.Name = "Courier";
    font.Height = 17;
    // SetFont copies the record, so a later change to the caller's font has no effect. It returns
    // the font it replaces: nothing the first time, and the Courier record when nullptr clears it.
    EXPECT_FALSE(rect->SetFont(&font).has_value());
    font.Name = "changed after";
    ASSERT_NE(rect->GetFont(), nullptr);
    EXPECT_EQ(rect->GetFont()->Name, "Courier");
    EXPECT_EQ(rect->SetFont(nullptr)->Height, 17);
    EXPECT_EQ(rect->GetFont(), nullptr);
}

// The region's pixels as '#' and '.' rows of the window.
std::vector<std::string> RegionRows(HRGN region, RECT w) {
    // The region must be a live handle, so callers assert CreateRegion first. Bands and spans are
    // half-open: a span from 3 to 20 marks columns 3 to 19. Pixels outside the window are dropped,
    // and the indices are relative to its corner.
    std::vector<std::string> rows(std::size_t(w.bottom - w.top),
                                  std::string(std::size_t(w.right - w.left), '.'));
    const auto scan = platform::RegionOf(region);
    for (const platform::RegionBand& band : scan->bands())
        for (LONG y = band.top; y < band.bottom; ++y)
            for (const platform::RegionSpan& s : band.spans)
                for (LONG x = s.x0; x < s.x1; ++x)
                    if (y >= w.top && y < w.bottom && x >= w.left && x < w.right)
                        rows[std::size_t(y - w.top)][std::size_t(x - w.left)] = '#';
    return rows;
}

// Compares the region with the model pixel by pixel. A fatal assertion in here leaves this helper
// but not the calling test, which goes on to its next shape.
void ExpectModelPixels(HRGN region, const std::vector<POINT>& outline, RECT w) {
    std::vector<std::string> args = {"2", std::to_string(w.left), std::to_string(w.top),
                                     std::to_string(w.right), std::to_string(w.bottom)};
    for (const POINT& p : outline)
        args.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
    // The script is read once and kept for later calls. Its text, not its path, is what runPython
    // receives.
    static const std::string model = testsupport::readFile(
        std::string(TARVINE_SOURCE_DIR) + "/platform/region/tests/oracle/winding_model.py");
    const auto r = testsupport::runPython(model, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> ours = RegionRows(region, w);
    std::istringstream lines(r.out);
    std::string line;
    for (std::size_t y = 0; y < ours.size(); ++y) {
        ASSERT_TRUE(std::getline(lines, line));
        // Equal lengths must be certain before the loop uses one index for both rows. A '?' from
        // the model matches either answer.
        ASSERT_EQ(line.size(), ours[y].size());
        for (std::size_t x = 0; x < line.size(); ++x)
            if (line[x] != '?') {
                EXPECT_EQ(ours[y][x], line[x]) << "pixel " << x << "," << y;
            }
    }
}

TEST(OverlayObject, RegionsHoldTheWindingModelsPixels) {
    if (!testsupport::havePythonModule("numpy"))
        GTEST_SKIP() << "numpy is missing";
    // The window is larger than each shape compared in it, so pixels wrongly set beyond an edge
    // are noticed as well.
    const RECT window{0, 0, 48, 40};

    auto rect = MakeObject(otRectangle, {3, 4}, {20, 30});
    ASSERT_NE(rect->CreateRegion(), 0u);
    ExpectModelPixels(rect->GetRegion(), {{3, 4}, {20, 4}, {20, 30}, {3, 30}}, window);
    // A rectangle's region ends at column right - 1 and row bottom - 1.
    EXPECT_TRUE(PtInRegion(rect->GetRegion(), 19, 29));
    EXPECT_FALSE(PtInRegion(rect->GetRegion(), 20, 29));

    auto ellipse = MakeObject(otEllipse, {5, 2}, {40, 33});
    ASSERT_NE(ellipse->CreateRegion(), 0u);
    RECT box;
    ellipse->GetBoundingRect(&box);
    // The outline comes from the library's own EllipsePolygon, so this checks how the outline is
    // filled, not how well it follows an ellipse.
    ExpectModelPixels(ellipse->GetRegion(), plotpane::EllipsePolygon(box), window);

    TTarvineOverlayObject poly({2, 2}, otPolygon, 0);
    poly.SetImageWidth(100);
    poly.SetImageHeight(100);
    // The outline crosses itself, which tells the fill rules apart. Around (28,17) it winds twice,
    // so a winding fill includes that pixel and an even-odd fill would leave a hole.
    const std::vector<POINT> star = {{2, 2}, {40, 30}, {30, 3}, {4, 35}, {45, 20}};
    // The constructor has already made a second point at (3,3). SetLastPoint replaces it; using
    // AddPoint for star[1] would keep it as an extra corner.
    poly.SetLastPoint(star[1]);
    for (std::size_t i = 2; i < star.size(); ++i)
        poly.AddPoint(star[i]);
    ASSERT_NE(poly.CreateRegion(), 0u);
    ExpectModelPixels(poly.GetRegion(), star, window);

    TTarvineOverlayObject point({7, 9}, otPoint, 0);
    // A point's region is its one pixel, although its bounding box reaches 5 further on each side.
    ASSERT_NE(point.CreateRegion(), 0u);
    EXPECT_TRUE(PtInRegion(point.GetRegion(), 7, 9));
    EXPECT_FALSE(PtInRegion(point.GetRegion(), 8, 9));

    auto line = MakeObject(otLine, {1, 1}, {9, 9});
    EXPECT_EQ(line->CreateRegion(), 0u);
    EXPECT_EQ(line->GetRegion(), 0u);

    // A move releases the region.
    EXPECT_EQ(rect->TranslatePoints({1, 1}, 0), 1);
    EXPECT_EQ(rect->GetRegion(), 0u);
}

// The mask's runs (record 0 counts them; ends inclusive) as '#' and '.'
// rows of the window.
std::vector<std::string> MaskRows(HGLOBAL mask, RECT w) {
    std::vector<std::string> rows(std::size_t(w.bottom - w.top),
                                  std::string(std::size_t(w.right - w.left), '.'));
    // A lock that fails yields blank rows, and there is then nothing to unlock. Otherwise the runs
    // follow record 0: a count of 2 means records 1 and 2.
    const auto* r = static_cast<const RLE*>(GlobalLock(mask));
    if (r == nullptr)
        return rows;
    for (const RLE* run = r + 1; run != r + 1 + r[0].Line; ++run)
        for (int x = run->Start; x <= run->End; ++x)
            if (run->Line >= w.top && run->Line < w.bottom && x >= w.left && x < w.right)
                rows[std::size_t(run->Line - w.top)][std::size_t(x - w.left)] = '#';
    GlobalUnlock(mask);
    return rows;
}

// True when the 3 x 3 neighbourhood of (x, y) holds pixels inside and
// outside: (x, y) lies on the boundary.
bool OnBoundary(const std::vector<std::string>& rows, std::size_t x, std::size_t y) {
    bool in = false, out = false;
    // The indices are unsigned, so y - 1 at row 0 would wrap to a huge number; the start is held
    // at 0 instead. Neighbours beyond the window are not counted.
    for (std::size_t j = y == 0 ? 0 : y - 1; j <= y + 1 && j < rows.size(); ++j)
        for (std::size_t i = x == 0 ? 0 : x - 1; i <= x + 1 && i < rows[j].size(); ++i)
            (rows[j][i] == '#' ? in : out) = true;
    return in && out;
}

// The chain walks unit steps, so a slanted edge becomes a staircase: the
// mask equals the region for a rectangle and differs from it only on the
// boundary for an ellipse or a polygon.
TEST(OverlayObject, MasksHoldTheRegionsPixels) {
    const RECT window{0, 0, 64, 48};
    for (ZQOverlayType type : {otRectangle, otEllipse, otPolygon}) {
        SCOPED_TRACE(int(type));
        auto o = MakeObject(type, {3, 4}, {50, 37});
        // MakeObject gave the polygon two points, and these make it a four-cornered one.
        if (type == otPolygon) {
            o->AddPoint({40, 2});
            o->AddPoint({6, 44});
        }
        ASSERT_NE(o->CreateRegion(), 0u);
        ASSERT_NE(o->CreateRLE(), 0u);
        const std::vector<std::string> mask = MaskRows(o->GetRLE(), window);
        const std::vector<std::string> region = RegionRows(o->GetRegion(), window);
        if (type == otRectangle) {
            EXPECT_EQ(mask, region);
            continue;
        }
        std::size_t inside = 0;
        for (std::size_t y = 0; y < region.size(); ++y) {
            for (std::size_t x = 0; x < region[y].size(); ++x) {
                inside += mask[y][x] == '#';
                if (mask[y][x] != region[y][x]) {
                    EXPECT_TRUE(OnBoundary(region, x, y)) << "pixel " << x << "," << y;
                }
            }
        }
        // If mask and region were both empty, no pixel would differ and the loop would pass. The
        // count rules that out; the ellipse alone covers roughly 1200 pixels.
        EXPECT_GT(inside, 500u);
    }
}

TEST(OverlayObject, MasksComeFromRegionkitAndAreReleasedWithTheGeometry) {
    for (ZQOverlayType type : {otRectangle, otEllipse, otPolygon}) {
        SCOPED_TRACE(int(type));
        auto o = MakeObject(type, {3, 4}, {30, 25});
        if (type == otPolygon)
            o->AddPoint({5, 28});
        const HGLOBAL mask = o->CreateRLE();
        ASSERT_NE(mask, 0u);
        EXPECT_EQ(o->GetRLE(), mask);
        EXPECT_GT(GlobalSize(mask), 0u);
        // A second build replaces the first mask (the sanitizer catches a leak).
        EXPECT_NE(o->CreateRLE(), 0u);
        // Recalculating the box drops the mask even though no point has moved, and a new one can
        // be built afterwards.
        o->CalculateBoundingRect();
        EXPECT_EQ(o->GetRLE(), 0u);
        EXPECT_NE(o->CreateRLE(), 0u);
    }
    // These types have no mask. That includes the point, which does have a region.
    for (ZQOverlayType type : {otPoint, otLine, otPolyLine, otText, otScaleBar}) {
        auto o = MakeObject(type, {3, 4}, {30, 25});
        EXPECT_EQ(o->CreateRLE(), 0u) << int(type);
    }
}

} // namespace

// The overlay handler's list: creation with the drawing defaults, numbers
// per colour, the selection search and its ties, multi-selection by class,
// deletions, validation after the image shrinks, lookups and the palette.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotpane/TarvineOverlayHandler.h"

namespace {

// Drives the handler with no window: calls that take a surface get null, so the tests watch the
// list, the selection and the objects rather than any drawing. A region is made in two steps,
// CreateRegion for the first point and SetLastPoint for the opposite one. The new object goes to
// the head of the list and becomes current and selected, so tests of searching clear the selection
// first where the newest object would hide the result. These two constants are the image size
// handed to each creation.
constexpr int kW = 200;
constexpr int kH = 100;

std::string LabelOf(const TTarvineOverlayObject* o) {
    // The returned string is built before the buffer goes out of scope, so no caller holds a
    // pointer into it.
    char buffer[300];
    return o->GetLabel(buffer, sizeof buffer);
}

// A rectangle from a to b made as the mouse tools make it.
TTarvineOverlayObject* Rect(TTarvineOverlayHandler& h, POINT a, POINT b,
                            ZQOverlayType type = otRectangle) {
    // CreateRegion makes the new object current, which is how SetLastPoint knows what to extend;
    // the two calls must stay in this order.
    h.CreateRegion(nullptr, a, type, kW, kH, false);
    h.SetLastPoint(nullptr, b, false);
    return h.CurrentRegion;
}

std::vector<std::string> Labels(const TTarvineOverlayHandler& h) {
    std::vector<std::string> out;
    // Walks from the head, so the newest object's label comes first.
    for (auto* o = h.FirstRegion; o != nullptr; o = o->GetNextRegion())
        out.push_back(LabelOf(o));
    return out;
}

TEST(OverlayHandler, NewObjectsTakeTheDefaultsAndGoInFront) {
    TTarvineOverlayHandler h;
    h.DefaultLineWidth = 3;
    h.NewObjectColour = 0x00FF00;
    h.DefaultPointBitmap = 2;
    h.SetDefaultStampName("Time");
    OverlayFontRecord font;
    font.Name = "Sans";
    font.Height = -14;
    h.DefaultFont = font;
    int updates = 0;
    h.OnUpdateEditRegion = [&] { ++updates; };

    // The start lies outside the image on both axes and is pulled to the nearest pixel: x from -5
    // to 0, y from 500 to 99.
    ASSERT_EQ(h.CreateRegion(nullptr, {-5, 500}, otPoint, kW, kH, false), 1);
    TTarvineOverlayObject* point = h.CurrentRegion;
    POINT p{};
    point->GetPoint(&p, 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, kH - 1);
    EXPECT_EQ(point->PointBitmapIndex, 2);
    EXPECT_EQ(point->LineWidth, 3);
    ASSERT_NE(point->GetFont(), nullptr);
    EXPECT_EQ(*point->GetFont(), font);
    // Regions take the class colour; annotations keep the new-object colour.
    EXPECT_EQ(point->GetActualOverlayColour(), 0x0000FFu);

    ASSERT_EQ(h.CreateRegion(nullptr, {10, 10}, otStamp, kW, kH, false), 1);
    TTarvineOverlayObject* stamp = h.CurrentRegion;
    EXPECT_EQ(LabelOf(stamp), "Time");
    EXPECT_EQ(stamp->GetActualOverlayColour(), 0x00FF00u);
    EXPECT_EQ(h.FirstRegion, stamp);
    // The two lookups count in opposite directions: GetOverlayObject from the newest,
    // GetSpecificOverlayObject from the first created. An index past the end gives null.
    EXPECT_EQ(h.GetOverlayObject(1), point);
    EXPECT_EQ(h.GetOverlayObject(2), nullptr);
    EXPECT_EQ(h.GetSpecificOverlayObject(0), point);
    EXPECT_EQ(h.GetSpecificOverlayObject(1), stamp);
    EXPECT_EQ(h.RegionCount, 2);
    // The selection follows the newest object.
    ISelectedRegions* sel = h.GetSelectedRegions();
    ASSERT_EQ(sel->GetSelectedCount(), 1);
    EXPECT_EQ(sel->GetSelectedRegion(0), stamp);
    EXPECT_EQ(updates, 2);

    // The handler's font is copied: changing it later leaves the objects.
    h.DefaultFont->Name = "Serif";
    EXPECT_EQ(point->GetFont()->Name, "Sans");
}

TEST(OverlayHandler, LabelsCountPerColourAndRenumberAfterDeletion) {
    TTarvineOverlayHandler h;
    h.SetAutoLabel(true);
    TTarvineOverlayObject* a = Rect(h, {10, 10}, {20, 20});
    TTarvineOverlayObject* b = Rect(h, {30, 10}, {40, 20});
    Rect(h, {50, 10}, {60, 20});
    // Numbers follow creation while the list runs newest first, hence the falling order.
    EXPECT_EQ(Labels(h), (std::vector<std::string>{"3", "2", "1"}));

    ASSERT_EQ(h.DeleteRegion(nullptr, b, false), 1);
    // Labels are read after a redraw, so the test does not depend on the deletion alone
    // renumbering them. The third rectangle moves from 3 to 2.
    h.RedrawOverlays(nullptr);
    EXPECT_EQ(Labels(h), (std::vector<std::string>{"2", "1"}));

    // Another class colour counts from 1 again.
    h.SetDefaultOverlayColour(0x00FF00);
    Rect(h, {70, 10}, {80, 20});
    EXPECT_EQ(LabelOf(h.FirstRegion), "1");
    EXPECT_EQ(LabelOf(a), "1");

    // Switching off empties region labels only.
    h.CreateRegion(nullptr, {5, 50}, otText, kW, kH, false);
    // The result is the setting before the call: 1 here, 0 when it is switched on again below.
    EXPECT_EQ(h.SetAutoLabel(false), 1);
    EXPECT_EQ(Labels(h), (std::vector<std::string>{"Text", "", "", ""}));
    EXPECT_EQ(h.SetAutoLabel(true), 0);
    h.RedrawOverlays(nullptr);
    // Front to back: the text keeps its own label, the green rectangle is 1 of its colour, and the
    // two red ones are 2 and 1.
    EXPECT_EQ(Labels(h), (std::vector<std::string>{"Text", "1", "2", "1"}));
}

TEST(OverlayHandler, SelectionPrefersEdgesThenTheSmallestBody) {
    TTarvineOverlayHandler h;
    TTarvineOverlayObject* big = Rect(h, {10, 10}, {90, 90});
    TTarvineOverlayObject* small = Rect(h, {40, 40}, {50, 50}, otEllipse);
    // Creation left the ellipse selected; clearing that makes the next hit depend on the search.
    h.RemoveSelectionHighlight(nullptr);

    // The point lies in both bodies; the ellipse's 10 x 10 box beats the rectangle's 80 x 80.
    ASSERT_EQ(h.SelectRegion(nullptr, {45, 45}, true), 1);
    EXPECT_EQ(h.CurrentRegion, small);
    // On the big rectangle's edge the rectangle wins though the ellipse
    // is newer.
    ASSERT_EQ(h.SelectRegion(nullptr, {10, 60}, true), 1);
    EXPECT_EQ(h.CurrentRegion, big);
    ISelectedRegions* sel = h.GetSelectedRegions();
    EXPECT_EQ(sel->GetSelectedCount(), 1);
    EXPECT_TRUE(sel->IsRegionSelected(big));

    // A search without selecting only remembers the hit.
    ASSERT_EQ(h.SelectRegion(nullptr, {45, 45}, false), 1);
    EXPECT_EQ(h.LastHitRegion, small);
    EXPECT_EQ(h.CurrentRegion, big);
    EXPECT_EQ(h.SelectRegion(nullptr, {150, 95}, true), 0);

    // Equal areas: the newer object.
    TTarvineOverlayHandler t;
    Rect(t, {10, 10}, {30, 30});
    TTarvineOverlayObject* newer = Rect(t, {10, 10}, {30, 30});
    t.SelectRegion(nullptr, {20, 20}, true);
    EXPECT_EQ(t.CurrentRegion, newer);
}

TEST(OverlayHandler, MultiSelectionTogglesObjectsAndWholeClasses) {
    TTarvineOverlayHandler h;
    h.SetDefaultClassName("Nucleus");
    TTarvineOverlayObject* a = Rect(h, {10, 10}, {20, 20});
    h.SetDefaultClassName("Cell");
    TTarvineOverlayObject* b = Rect(h, {30, 10}, {40, 20});
    // An object takes the class name set when it is created, so a and c end up in classes that
    // differ in case only.
    h.SetDefaultClassName("NUCLEUS");
    TTarvineOverlayObject* c = Rect(h, {50, 10}, {60, 20});
    h.RemoveSelectionHighlight(nullptr);
    ISelectedRegions* sel = h.GetSelectedRegions();
    EXPECT_EQ(sel->GetSelectedCount(), 0);

    // Mode 1: one object in, then out.
    h.MultiSelectRegion(nullptr, {35, 15}, true, 1);
    EXPECT_TRUE(sel->IsRegionSelected(b));
    h.MultiSelectRegion(nullptr, {35, 15}, true, 1);
    EXPECT_FALSE(sel->IsRegionSelected(b));
    EXPECT_EQ(h.CurrentRegion, nullptr);

    // Mode 2: the class in any case, in list order after the hit object.
    h.MultiSelectRegion(nullptr, {15, 15}, true, 2);
    // The list runs c, b, a, yet a comes first because it was hit; c follows from the walk.
    ASSERT_EQ(sel->GetSelectedCount(), 2);
    EXPECT_EQ(sel->GetSelectedRegion(0), a);
    EXPECT_EQ(sel->GetSelectedRegion(1), c);
    h.MultiSelectRegion(nullptr, {35, 15}, true, 1);
    // The selection is a, c, b by now. Hitting c, which is already selected, takes its whole class
    // out, so a leaves with it and b remains as the current object.
    h.MultiSelectRegion(nullptr, {55, 15}, true, 2);
    ASSERT_EQ(sel->GetSelectedCount(), 1);
    EXPECT_EQ(sel->GetSelectedRegion(0), b);
    EXPECT_EQ(h.CurrentRegion, b);
}

TEST(OverlayHandler, DeletionsRespectNoDeleteAndForgetTheObject) {
    TTarvineOverlayHandler h;
    TTarvineOverlayObject* keep = Rect(h, {10, 10}, {40, 40});
    keep->SetOverlayMouseAction(maNoDelete);
    Rect(h, {50, 10}, {80, 40});
    // The point hits the protected rectangle, so 0 here means refused; at the next point 0 means
    // nothing was hit.
    EXPECT_EQ(h.DeleteRegion(nullptr, POINT{20, 20}, false), 0);
    EXPECT_EQ(h.RegionCount, 2);
    EXPECT_EQ(h.DeleteRegion(nullptr, POINT{150, 90}, false), 0);
    EXPECT_EQ(h.DeleteRegion(nullptr, POINT{60, 20}, false), 1);
    EXPECT_EQ(h.RegionCount, 1);
    // The deleted object was both current and selected, so both references must go with it or they
    // would dangle.
    EXPECT_EQ(h.CurrentRegion, nullptr);
    EXPECT_EQ(h.GetSelectedRegions()->GetSelectedCount(), 0);
    EXPECT_EQ(h.DeleteRegion(nullptr, static_cast<TTarvineOverlayObject*>(nullptr), false), 0);
    // An object outside the list must be refused untouched: this one lives on the stack and the
    // handler may not free it.
    TTarvineOverlayObject stranger({1, 1}, otRectangle, 0);
    EXPECT_EQ(h.DeleteRegion(nullptr, &stranger, false), 0);

    // Clearing the whole list also removes the rectangle marked maNoDelete, which deletion by
    // point had spared.
    h.DeleteAllRegions(nullptr, kW, kH);
    EXPECT_EQ(h.RegionCount, 0);
    EXPECT_EQ(h.FirstRegion, nullptr);
    Rect(h, {1, 1}, {5, 5});
    // Numbering of unique IDs starts again at 0 once the list has been emptied.
    EXPECT_EQ(h.FirstRegion->GetUniqueID(), 0);
}

TEST(OverlayHandler, ValidationDropsRegionsBeyondANewSizeOnly) {
    TTarvineOverlayHandler h;
    TTarvineOverlayObject* inside = Rect(h, {10, 10}, {50, 50});
    Rect(h, {100, 10}, {150, 50});
    TTarvineOverlayObject* edge = Rect(h, {60, 10}, {120, 50});
    TTarvineOverlayObject* text = Rect(h, {100, 60}, {190, 90}, otText);
    // Against the new width of 120, the region reaching 150 goes and the one ending at 120 stays.
    // The text reaches 190 but is an annotation, so it is kept and still holds its old image
    // width.
    h.ValidateAllRegions(120, 95);
    // Right = width stays: a rectangle's region ends a column before it.
    std::vector<TTarvineOverlayObject*> left;
    for (auto* o = h.FirstRegion; o != nullptr; o = o->GetNextRegion())
        left.push_back(o);
    EXPECT_EQ(left, (std::vector<TTarvineOverlayObject*>{text, edge, inside}));
    EXPECT_EQ(h.RegionCount, 3);
    EXPECT_EQ(inside->GetImageWidth(), 120);
    EXPECT_EQ(text->GetImageWidth(), kW);

    // With clamping off nothing is dropped, though no object fits into 10 x 10.
    h.ClampToImage = false;
    h.ValidateAllRegions(10, 10);
    EXPECT_EQ(h.RegionCount, 3);
}

TEST(OverlayHandler, MasksAreBuiltOnDemandAndTheClassPalette) {
    TTarvineOverlayHandler h;
    Rect(h, {10, 10}, {20, 20});
    Rect(h, {30, 30}, {40, 40}, otLine);
    // Index 0 is the newer line, which encloses no area and so has no mask; the rectangle is at
    // index 1.
    EXPECT_EQ(h.GetRegionRLE(0), HGLOBAL(0));
    const HGLOBAL mask = h.GetRegionRLE(1);
    ASSERT_NE(mask, HGLOBAL(0));
    // The same object by creation order gives the same handle, so the mask is kept after it is
    // first built.
    EXPECT_EQ(h.GetSpecificRegionRLE(0), mask);
    EXPECT_EQ(h.GetRegionRLE(5), HGLOBAL(0));

    // Indexes wrap around the eight colours in both directions: 9 gives colour 1, -1 gives colour
    // 7 and -8 gives colour 0.
    const std::vector<std::pair<int, COLORREF>> palette = {
        {0, 0x2020FF}, {1, 0x20FF20}, {2, 0xFF2020}, {3, 0xFFFF20},  {4, 0x20FFFF}, {5, 0xFF20FF},
        {6, 0x000000}, {7, 0xFFFFFF}, {9, 0x20FF20}, {-1, 0xFFFFFF}, {-8, 0x2020FF}};
    for (const auto& [index, colour] : palette)
        EXPECT_EQ(TTarvineOverlayHandler::GetColour(index), colour) << index;
}

TEST(OverlayHandler, NameTextsHaveSizedForms) {
    TTarvineOverlayHandler h;
    EXPECT_EQ(h.GetSizeOfDefaultClassName(), 0);
    char small[4];
    // Four bytes hold three characters and the terminator, so a longer name is cut to fit.
    EXPECT_STREQ(h.GetDefaultStampName(small, sizeof small), "Ima");
    h.SetDefaultClassName("Nucleus");
    // The size counts the terminator, 7 + 1 for this name, but is 0 for an empty one.
    EXPECT_EQ(h.GetSizeOfDefaultClassName(), 8);
    // The form without a size cannot check the room, so the caller must supply as many bytes as
    // the size method reports.
    std::string full(8, 'x');
    EXPECT_STREQ(h.GetDefaultClassName(full.data()), "Nucleus");
}

} // namespace

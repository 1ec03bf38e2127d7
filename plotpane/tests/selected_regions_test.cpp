// The handler's selection container through the interface hosts use.
#include <gtest/gtest.h>

#include <vector>

#include "plotpane/SelectedRegions.h"
#include "plotpane/TarvineOverlayObject.h"

namespace {

TEST(SelectedRegions, KeepsAddingOrderDuplicatesAndRemovesEveryCopy) {
    // The container hands back these same addresses, so the objects are declared before it and
    // outlive it.
    TTarvineOverlayObject a({1, 1}, otRectangle, 0), b({2, 2}, otPoint, 0), c({3, 3}, otLine, 0);
    TSelectedRegionContainer container;
    ISelectedRegions& s = container;
    EXPECT_EQ(s.GetSelectedCount(), 0);
    EXPECT_EQ(s.GetSelectedRegion(0), nullptr);
    EXPECT_FALSE(s.AddRegion(nullptr));
    EXPECT_FALSE(s.RemoveRegion(nullptr));
    EXPECT_FALSE(s.IsRegionSelected(nullptr));

    for (TTarvineOverlayObject* o : {&a, &b, &a, &c})
        EXPECT_TRUE(s.AddRegion(o));
    ASSERT_EQ(s.GetSelectedCount(), 4);
    // Adding the same object again is not refused: it takes a second place, in adding order.
    EXPECT_EQ(s.GetSelectedRegion(2), &a);
    EXPECT_EQ(s.GetSelectedRegion(-1), nullptr);
    EXPECT_EQ(s.GetSelectedRegion(4), nullptr);

    // Both copies of a go at once and the rest close up, so b moves to index 0 and c to 1.
    EXPECT_TRUE(s.RemoveRegion(&a));
    ASSERT_EQ(s.GetSelectedCount(), 2);
    EXPECT_EQ(s.GetSelectedRegion(0), &b);
    EXPECT_EQ(s.GetSelectedRegion(1), &c);
    EXPECT_FALSE(s.IsRegionSelected(&a));
    EXPECT_TRUE(s.IsRegionSelected(&c));
    // Removing a region that is no longer there still returns true; the false result above came
    // from a null pointer.
    EXPECT_TRUE(s.RemoveRegion(&a));
    EXPECT_EQ(s.GetSelectedCount(), 2);

    s.ClearSelection();
    EXPECT_EQ(s.GetSelectedCount(), 0);
    EXPECT_FALSE(s.IsRegionSelected(&b));
}

} // namespace

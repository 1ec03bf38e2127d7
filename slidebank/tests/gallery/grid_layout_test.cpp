// The image grid's layout as a pure function of the panel, the cell size,
// the image count and the scroll position.
#include "core/gallery/grid_layout.h"

#include <gtest/gtest.h>

using namespace slidebank;

namespace grid_layout_test {

// Metrics are given as cell width, cell height, image count, panel width, panel height. An empty
// grid reports last as -1, so a loop from first to last then runs zero times.
struct LayoutCase {
    const char* name;
    GridMetrics metrics;
    int position;
    int columns, rows, largeChange, maxPosition, first, last;
};

TEST(GridLayout, TableOfPanels) {
    // Cells of 100 x 50 give a pitch of 108 x 58.
    const LayoutCase cases[] = {
        {"no images", {100, 50, 0, 600, 300}, 0, 0, 0, 0, 0, 0, -1},
        {"panel narrower than a cell", {100, 50, 5, 60, 300}, 0, 1, 5, 5, 0, 0, 4},
        {"panel lower than a cell", {100, 50, 10, 332, 40}, 0, 3, 4, 0, 4, 0, 2},
        // 3 columns (332 - 8 = 324 = 3 x 108); CH = 174 = exactly 3 rows.
        {"exact whole rows", {100, 50, 30, 332, 174}, 0, 3, 10, 3, 7, 0, 8},
        {"a partly visible row", {100, 50, 30, 332, 175}, 0, 3, 10, 3, 7, 0, 11},
        {"partly filled last row", {100, 50, 10, 332, 400}, 0, 3, 4, 6, 0, 0, 9},
        {"scrolled by two rows", {100, 50, 30, 332, 174}, 2, 3, 10, 3, 7, 6, 14},
        {"position beyond the new maximum", {100, 50, 30, 332, 174}, 50, 3, 10, 3, 7, 21, 29},
    };
    // Two cases traced: at height 175 one pixel shows beyond the three whole rows, so last grows
    // to 11 while largeChange stays 3. Position 50 is cut to the maximum 10 - 3 = 7, so first is 7
    // x 3 = 21, and last stops at image 29.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GridLayout layout = ArrangeGrid(c.metrics, c.position);
        EXPECT_EQ(layout.columnCount, c.columns);
        EXPECT_EQ(layout.rowCount, c.rows);
        EXPECT_EQ(layout.largeChange, c.largeChange);
        EXPECT_EQ(layout.maxPosition, c.maxPosition);
        EXPECT_EQ(layout.firstVisible, c.first);
        EXPECT_EQ(layout.lastVisible, c.last);
        EXPECT_LE(layout.lastVisible, c.metrics.imageCount - 1);
    }
}

TEST(GridLayout, CellPlacesFollowThePitchAndTheScrollPosition) {
    const GridMetrics metrics{100, 50, 30, 332, 174};
    const GridLayout top = ArrangeGrid(metrics, 0);
    EXPECT_EQ(CellPosition(metrics, top, 0).left, 8);
    EXPECT_EQ(CellPosition(metrics, top, 0).top, 8);
    // With 3 columns, index 5 lies in column 5 % 3 = 2 and row 5 / 3 = 1.
    EXPECT_EQ(CellPosition(metrics, top, 5).left, 8 + 2 * 108);
    EXPECT_EQ(CellPosition(metrics, top, 5).top, 8 + 58);
    const GridLayout scrolled = ArrangeGrid(metrics, 2);
    EXPECT_EQ(CellPosition(metrics, scrolled, 6).top, 8);
    // Cells above the view keep a computed place: 8 - 116 = -108, above the panel's top edge.
    EXPECT_EQ(CellPosition(metrics, scrolled, 0).top, 8 - 2 * 58);
}

} // namespace grid_layout_test

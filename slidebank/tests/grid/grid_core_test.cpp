/*
 * Checks two pieces of grid arithmetic that need no window. The first fits a column to its widest
 * text and pads a set of columns until they fill the grid. The second turns a selected block into
 * tab separated text with its headings. Sizes and cell texts come in through callbacks, so plain
 * vectors and tables stand in for a real grid.
 */
#include "core/grid/column_sizing.h"
#include "core/grid/grid_clipboard_text.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace slidebank;

TEST(ColumnSizing, FittedExtentIsTheWidestPlusTen) {
    std::vector<int> sizes{12, 40, 7};
    EXPECT_EQ(FittedExtent(3, [&](int i) { return sizes[i]; }), 50);
    // The count limits how many sizes are looked at: only 12 is read here, giving 22, and with a
    // count of 0 just the margin of 10 is left.
    EXPECT_EQ(FittedExtent(1, [&](int i) { return sizes[i]; }), 22);
    EXPECT_EQ(FittedExtent(0, [&](int i) { return sizes[i]; }), 10);
}

// The total includes one line per column plus one. For three columns of 10 in 39 that is 30 + 4 =
// 34. Doubling would not fit, so the 5 pixels left go out one at a time from the left: 12, 12, 11.
TEST(ColumnSizing, PadColumns) {
    struct Case {
        const char* what;
        std::vector<int> widths;
        int available;
        std::vector<int> result;
    } cases[] = {
        {"already full: unchanged", {50, 50}, 103, {50, 50}},
        {"wider than the grid: never narrowed", {80, 90}, 100, {80, 90}},
        {"zero widths raised to 1 even when nothing else changes", {0, 200}, 50, {1, 200}},
        {"doubled, then the rest from the left", {20, 30}, 106, {42, 61}}, // 40+60+3, 3 left
        {"leftover pixels go from the left", {10, 10, 10}, 39, {12, 12, 11}},
        {"more leftover pixels than columns wrap to column 0", {1, 1}, 13, {5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The widths are changed in place, so each case works on a copy.
        auto w = c.widths;
        PadColumnWidths(w, c.available, 1);
        EXPECT_EQ(w, c.result);
    }
}

TEST(ColumnSizing, PaddedTotalEqualsTheAvailableWidthExactly) {
    for (int available : {57, 100, 333, 1001, 4096}) {
        for (int lineWidth : {0, 1, 2}) {
            std::vector<int> w{13, 0, 41, 7, 29};
            PadColumnWidths(w, available, lineWidth);
            // The zero width counts as 1 here, because padding raises it first. With lines of 1
            // the total is 91 + 6 = 97: an available width of 57 leaves it at 97, while 100 is
            // filled exactly.
            int before = TotalColumnWidth({13, 1, 41, 7, 29}, lineWidth);
            EXPECT_EQ(TotalColumnWidth(w, lineWidth), std::max(available, before))
                << available << " " << lineWidth;
        }
    }
}

namespace grid_core_test {

// The arguments are column then row, while the table is indexed by row first. Both must lie in 0
// to 2.
std::string cellOf(int c, int r) {
    static const char* cells[3][3] = {{"h", "A", "B"}, {"r1", "a1", "b1"}, {"r2", "a2", "b2"}};
    return cells[r][c];
}

// Selections are given as left, top, right, bottom. Row 0 and column 0 are the headings and are
// added to a block that does not include them, so selecting b2 alone also copies h, B and r2.
TEST(GridClipboardText, SelectionsAndHeadings) {
    struct Case {
        const char* what;
        int cols, rows;
        GridRect selection;
        const char* text;
    } cases[] = {
        {"focus on (0,0): the whole grid", 3, 3, {0, 0, 0, 0}, "h\tA\tB\nr1\ta1\tb1\nr2\ta2\tb2\n"},
        {"a block: headings plus the block", 3, 3, {2, 2, 2, 2}, "h\tB\nr2\tb2\n"},
        {"block touching the headings does not repeat them", 3, 3, {0, 0, 1, 1}, "h\tA\nr1\ta1\n"},
        {"one column copies column 0 only", 1, 3, {0, 0, 0, 0}, "h\nr1\nr2\n"},
        {"one row copies the heading row only", 3, 1, {0, 0, 0, 0}, "h\tA\tB\n"},
        {"rows 1 to 2 of column 1", 3, 3, {1, 1, 1, 2}, "h\tA\nr1\ta1\nr2\ta2\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridClipboardText(cellOf, c.cols, c.rows, c.selection), c.text) << c.what;
}

} // namespace grid_core_test

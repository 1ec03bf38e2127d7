/*
 * Checks the string grid's defaults, its fitting of columns and rows to their text, and its
 * clipboard copy. The tests work on small grids, most of them filled by fill(), and compare sizes
 * with the font's own metrics instead of fixed pixel counts. The popup menu's actions are
 * triggered directly and must give the same result as the method calls.
 */
#include "forms/TFormattedStringGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMenu>
#include <gtest/gtest.h>

namespace formatted_string_grid_test {

// The 3 x 3 grid: headings h, A, B; labels r1, r2; cells a1, b1, a2, b2.
void fill(TFormattedStringGrid& g) {
    g.SetColCount(3);
    g.SetRowCount(3);
    // The array is indexed row first, while SetCell takes the column first.
    const char* cells[3][3] = {{"h", "A", "B"}, {"r1", "a1", "b1"}, {"r2", "a2", "b2"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            g.SetCell(c, r, QString::fromUtf8(cells[r][c]));
}

TEST(FormattedStringGrid, StartsLikeAStringGrid) {
    TFormattedStringGrid g;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.DefaultColWidth(), 64);
    EXPECT_EQ(g.DefaultRowHeight(), 24);
    ASSERT_NE(g.GetMenu(), nullptr);
    auto actions = g.GetMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Copy To Clipboard");
    EXPECT_EQ(actions[0]->objectName(), "CopyToClipboard");
    EXPECT_EQ(actions[1]->text(), "Select All");
    EXPECT_EQ(actions[1]->objectName(), "SelectAll");
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[0]->isChecked());
}

TEST(FormattedStringGrid, FormatCellWidthOfOneOrEveryColumn) {
    TFormattedStringGrid g;
    fill(g);
    g.SetCell(2, 2, "a much longer cell text");
    const QFontMetrics m(g.font());
    g.FormatCellWidth(2);
    // The width is that of the widest text in the column plus 10 pixels; the other columns keep
    // the default of 64.
    EXPECT_EQ(g.ColWidth(2), m.horizontalAdvance("a much longer cell text") + 10);
    EXPECT_EQ(g.ColWidth(0), 64);
    EXPECT_EQ(g.ColWidth(1), 64);
    // -1 stands for every column, and in the height call below for every row.
    g.FormatCellWidth(-1);
    EXPECT_EQ(g.ColWidth(0), m.horizontalAdvance("r1") + 10);
    EXPECT_EQ(g.ColWidth(1), std::max(m.horizontalAdvance("a1"), m.horizontalAdvance("A")) + 10);
    g.FormatCellHeight(-1);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(g.RowHeight(r), m.height() + 10);
}

TEST(FormattedStringGrid, PadColumnsFillsTheWidthExactly) {
    TFormattedStringGrid g;
    fill(g);
    g.resize(400, 200);
    g.FitColumns();
    // The columns have to add up to 397, the grid's width of 400 less 3.
    EXPECT_EQ(g.getTotalColumnWidth(), 400 - 3);
    // Already filled: nothing changes.
    std::vector<int> before{g.ColWidth(0), g.ColWidth(1), g.ColWidth(2)};
    g.PadColumns();
    EXPECT_EQ((std::vector<int>{g.ColWidth(0), g.ColWidth(1), g.ColWidth(2)}), before);
    // Wider than the grid: never narrowed.
    g.SetColWidth(1, 500);
    g.PadColumns();
    EXPECT_EQ(g.ColWidth(1), 500);
}

TEST(FormattedStringGrid, ClipboardTextOfAFilledGrid) {
    TFormattedStringGrid g;
    fill(g);
    g.show();
    g.setCurrentCell(0, 0);
    g.CopyDataToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "h\tA\tB\nr1\ta1\tb1\nr2\ta2\tb2\n");

    // One cell is selected, yet its column heading, its row label and the corner are copied with
    // it, which gives two lines of two fields.
    g.SetSelection({2, 2, 2, 2});
    g.CopyDataToClipboard();
    EXPECT_EQ(QApplication::clipboard()->text(), "h\tB\nr2\tb2\n");

    // The popup's items do the same as the calls.
    g.SelectAllData();
    EXPECT_EQ(g.Selection(), (slidebank::GridRect{0, 0, 2, 2}));
    // The selection is cut back to one cell, so the full text below can come only from the popup's
    // Select All.
    g.SetSelection({1, 1, 1, 1});
    g.GetMenu()->actions()[1]->trigger(); // Select All
    // Emptied first, so the text compared has to come from the popup's copy.
    QApplication::clipboard()->clear();
    g.GetMenu()->actions()[0]->trigger(); // Copy To Clipboard
    EXPECT_EQ(QApplication::clipboard()->text(), "h\tA\tB\nr1\ta1\tb1\nr2\ta2\tb2\n");
}

TEST(FormattedStringGrid, ClearEmptiesEveryCell) {
    TFormattedStringGrid g;
    fill(g);
    g.Clear();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(g.Cell(c, r), QString());
    // Clear empties the texts but keeps the rows.
    EXPECT_EQ(g.RowCount(), 3);
}

} // namespace formatted_string_grid_test

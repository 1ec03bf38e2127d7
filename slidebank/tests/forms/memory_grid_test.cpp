/*
 * Checks a text grid whose cells are addressed by column first, then row. The row count is held at
 * one or more, reading a cell below the last row grows the grid down to it, columns run from 0 to
 * 254, and rows that are cut off lose their text. Each test builds its own grid, so no state
 * passes between them.
 */
#include "forms/TMemoryGrid.h"

#include <gtest/gtest.h>

TEST(MemoryGrid, StartsWithOneRowAndNeverFallsBelowIt) {
    TMemoryGrid g;
    EXPECT_EQ(g.GetRowCount(), 1);
    EXPECT_EQ(g.GetColCount(), 1);
    struct Step {
        int ask, count;
    } steps[] = {{5, 5}, {2, 2}, {0, 1}, {-3, 1}, {100000, 100000}, {1, 1}};
    for (const auto& s : steps)
        EXPECT_EQ(g.SetRowCount(s.ask), s.count) << s.ask;
    g.RemoveRow();
    EXPECT_EQ(g.GetRowCount(), 1);
    g.AddRow();
    EXPECT_EQ(g.GetRowCount(), 2);
    EXPECT_EQ(g.SetColCount(17), 17);
    EXPECT_EQ(g.GetColCount(), 17);
}

TEST(MemoryGrid, ReadingACellGrowsTheBuffer) {
    TMemoryGrid g;
    EXPECT_EQ(g.GetCell(0, 9), QString());
    EXPECT_EQ(g.GetRowCount(), 10);
    // GetCell returns a reference, so a cell is written by assigning to the call. The neighbours
    // checked below must stay empty.
    g.GetCell(254, 3) = QStringLiteral("last column");
    EXPECT_EQ(g.GetCell(254, 3), QStringLiteral("last column"));
    EXPECT_EQ(g.GetCell(253, 3), QString());
    EXPECT_EQ(g.GetCell(254, 2), QString());
}

TEST(MemoryGrid, CellsOutsideTheBufferAreRefused) {
    TMemoryGrid g;
    EXPECT_THROW(g.GetCell(255, 0), std::out_of_range);
    EXPECT_THROW(g.GetCell(-1, 0), std::out_of_range);
    EXPECT_THROW(g.GetCell(0, -1), std::out_of_range);
    EXPECT_EQ(g.GetRowCount(), 1);
}

TEST(MemoryGrid, ShrinkingDropsTheRowsAtTheEnd) {
    TMemoryGrid g;
    g.SetRowCount(3);
    g.GetCell(0, 0) = "a";
    g.GetCell(0, 2) = "c";
    g.SetRowCount(2);
    g.SetRowCount(3);
    EXPECT_EQ(g.GetCell(0, 0), "a");
    EXPECT_EQ(g.GetCell(0, 2), QString());
}

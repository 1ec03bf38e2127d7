/*
 * Checks a grid that keeps all its rows in a buffer while an inner client grid holds just the rows
 * that fit on screen. The scroll bar's value is the buffer row shown in the first data row of the
 * client, and UpdateGUI copies that window across. The fixture shares one large grid between its
 * tests, so SetUp brings it back to a known size and position, and a test that changes cells has
 * to restore them.
 */
#include "forms/TBufferedStringGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace buffered_string_grid_test {

constexpr int kRows = 100000;

// The column comes first in the arguments but last in the text: text(2, 5) is r5c2.
QString text(int col, int row) {
    return QStringLiteral("r%1c%2").arg(row).arg(col);
}

// One filled grid for the whole suite: filling 100 000 rows is the slow part.
class BufferedGridTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        shared = new TBufferedStringGrid;
        TBufferedStringGrid& grid = *shared;
        grid.SetColCount(3);
        grid.SetFixedRows(1);
        grid.SetRowCount(kRows + 1); // a heading row and 100 000 data rows
        for (int c = 0; c < 3; ++c)
            grid.SetCell(c, 0, QStringLiteral("H%1").arg(c));
        for (int r = 1; r <= kRows; ++r)
            for (int c = 0; c < 3; ++c)
                grid.SetCell(c, r, text(c, r));
        grid.resize(400, 300);
        grid.show();
        QApplication::processEvents();
    }
    // exchange clears the pointer as well, so nothing can reach the deleted grid through it.
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }

    void SetUp() override {
        // A handler left by an earlier test would refer to that test's local variables.
        grid.OnDrawCell = nullptr;
        grid.resize(400, 300);
        QApplication::processEvents();
        grid.UpdateGUI(1);
    }

    // The buffer row shown in each data row of the client.
    void expectWindowFrom(int first) {
        auto* client = grid.Client();
        const int visible = grid.GetVisibleRowCount();
        ASSERT_GT(visible, 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(client->Cell(c, 0), QStringLiteral("H%1").arg(c));
        // Client row 0 is the heading, so data row i of the window sits in client row 1 + i.
        for (int i = 0; i < visible; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(client->Cell(c, 1 + i), text(c, first + i)) << "row " << i;
        EXPECT_EQ(grid.ScrollBar()->value(), first);
    }

    static inline TBufferedStringGrid* shared = nullptr;
    // Bound when a test object is constructed, which happens after SetUpTestSuite has filled
    // shared.
    TBufferedStringGrid& grid = *shared;
};

TEST_F(BufferedGridTest, ClientHoldsOnlyTheRowsThatFit) {
    const int visible = grid.GetVisibleRowCount();
    EXPECT_GT(visible, 3);
    // 300 / 24 + 1 is 13, so at most 12 data rows of 24 pixels fit in the height of 300.
    EXPECT_LT(visible, 300 / 24 + 1);
    EXPECT_EQ(grid.Client()->RowCount(), visible + 1);
    EXPECT_EQ(grid.RowCount(), kRows + 1);
    auto* bar = grid.ScrollBar();
    EXPECT_EQ(bar->minimum(), 1);
    // With 11 visible rows this is 100001 - 12 + 1 = 99990, and the window from there ends exactly
    // at row 100000.
    EXPECT_EQ(bar->maximum(), kRows + 1 - (visible + 1) + 1);
    EXPECT_EQ(bar->pageStep(), visible + 1);
    expectWindowFrom(1);
}

TEST_F(BufferedGridTest, ScrollingShowsTheRightWindow) {
    const int visible = grid.GetVisibleRowCount();
    for (int position : {2, 777, 50000, kRows - visible}) {
        grid.ScrollBar()->setValue(position);
        expectWindowFrom(position);
    }
    grid.ScrollBar()->setValue(grid.ScrollBar()->maximum());
    expectWindowFrom(kRows - visible + 1);
    EXPECT_EQ(grid.Client()->Cell(0, visible), text(0, kRows));
}

TEST_F(BufferedGridTest, UpdateGuiClampsTheWindow) {
    const int visible = grid.GetVisibleRowCount();
    grid.UpdateGUI(kRows * 2);
    expectWindowFrom(kRows + 1 - visible);
    grid.UpdateGUI(0);
    expectWindowFrom(1);
    grid.UpdateGUI(-40);
    expectWindowFrom(1);
}

TEST_F(BufferedGridTest, CellsReachTheScreenAtTheNextUpdate) {
    grid.SetCell(1, 2, "changed");
    // SetCell changes the buffer alone; the client keeps the old text until UpdateGUI.
    EXPECT_EQ(grid.Client()->Cell(1, 2), text(1, 2));
    grid.UpdateGUI();
    EXPECT_EQ(grid.Client()->Cell(1, 2), "changed");
    // This form writes to the client and leaves the buffer as it was.
    grid.UpdateGUI(0, 1, "screen only");
    EXPECT_EQ(grid.Client()->Cell(0, 1), "screen only");
    EXPECT_EQ(grid.Cell(0, 1), text(0, 1));
    grid.SetCell(1, 2, text(1, 2));
}

TEST_F(BufferedGridTest, DrawCellGetsBufferRows) {
    std::set<int> rows;
    grid.OnDrawCell = [&](TFormattedStringGrid*, int, int row, const QRect&, QPainter*, bool) {
        rows.insert(row);
    };
    grid.ScrollBar()->setValue(60000);
    // grab() paints at once, so the handler has run before rows is examined.
    grid.Client()->viewport()->grab();
    const int visible = grid.GetVisibleRowCount();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(*rows.begin(), 0);
    rows.erase(0);
    // The upper bound allows one row more than fits completely, for a row cut off at the bottom
    // edge.
    EXPECT_GE(*rows.begin(), 60000);
    EXPECT_LE(*rows.rbegin(), 60000 + visible);
}

TEST_F(BufferedGridTest, ResizingRemeasuresTheWindow) {
    const int before = grid.GetVisibleRowCount();
    grid.resize(400, 600);
    QApplication::processEvents();
    const int after = grid.GetVisibleRowCount();
    EXPECT_GT(after, before);
    EXPECT_EQ(grid.Client()->RowCount(), after + 1);
    EXPECT_EQ(grid.ScrollBar()->maximum(), kRows + 1 - (after + 1) + 1);
    expectWindowFrom(grid.ScrollBar()->value());
}

TEST(BufferedGrid, ColumnCountStopsAtTheBufferWidth) {
    TBufferedStringGrid grid;
    grid.SetColCount(300);
    EXPECT_EQ(grid.ColCount(), 255);
    EXPECT_EQ(grid.Client()->ColCount(), 255);
}

} // namespace buffered_string_grid_test

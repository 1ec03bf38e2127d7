/*
 * Checks how a table is split over printed pages. Titles create the columns, records fill them by
 * name, and measuring sets their widths. Assigning then writes a page group into each column, and
 * the layout step combines these groups with bands of rows into pages, so it has to come after the
 * assignment. Text widths come from callbacks, which keeps the numbers independent of fonts.
 */
#include "core/gridprint/grid_columns.h"
#include "core/gridprint/grid_layout.h"

#include <gtest/gtest.h>

using namespace slidebank;

namespace grid_layout_test {

// Sets the widths directly, without measuring. The number of values per column is what gives the
// table its row count.
GridDataColumns columnsOf(const std::vector<int>& widths, int rows) {
    GridDataColumns columns;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        GridDataColumn c;
        c.title = std::string("C").append(std::to_string(i));
        c.width = widths[i];
        c.values.assign(std::size_t(rows), "x");
        columns.push_back(c);
    }
    return columns;
}

// The label needs the total number of pages, so labels can be made only once the whole layout is
// done.
std::vector<std::string> labels(const std::vector<GridPrintPage>& pages) {
    std::vector<std::string> out;
    for (const auto& p : pages)
        out.push_back(pageLabel(p, int(pages.size())));
    return out;
}

TEST(GridLayout, MarginsAreTruncatedFractionsOfThePage) {
    const PageGeometry g = pageGeometry(4961, 7016);
    EXPECT_EQ(g.topMargin, 175); // 7016 * 0.025 = 175.4
    EXPECT_EQ(g.bottomMargin, 175);
    EXPECT_EQ(g.usableHeight, 7016 - 350);
    EXPECT_EQ(g.sideMargin, 148); // 4961 * 0.03 = 148.83
    // Twice the truncated side margin, 2 x 148, and not a truncated 6 percent of the width, which
    // would be 297.
    EXPECT_EQ(g.leftMargin, 296);
    EXPECT_EQ(g.usableWidth, 4961 - 296 - 148);
}

TEST(GridLayout, ColumnGroupsFillGreedily) {
    struct Case {
        std::vector<int> widths;
        int usable;
        std::vector<int> pages;
        int groups;
    } cases[] = {
        {{50, 50, 50}, 120, {0, 0, 1}, 2},
        {{50, 50, 20}, 120, {0, 0, 0}, 1},  // exactly full still fits
        {{40, 200, 40}, 100, {0, 1, 2}, 3}, // a too-wide column stands alone
        {{200, 50}, 100, {1, 2}, 3},        // group 0 stays empty
        {{}, 100, {}, 1},
    };
    for (auto& c : cases) {
        // In the case of 200 and 50 on 100, the first column already passes the width of group 0
        // and moves to group 1. The second does not fit beside it and goes to group 2. The result
        // is the last group plus one, so 3 although group 0 holds nothing.
        GridDataColumns columns = columnsOf(c.widths, 1);
        EXPECT_EQ(assignColumnPages(columns, c.usable), c.groups);
        for (std::size_t i = 0; i < columns.size(); ++i)
            EXPECT_EQ(columns[i].columnPage, c.pages[i]) << "column " << i;
    }
}

TEST(GridLayout, PagesRunBandByBandAcrossTheGroups) {
    struct Case {
        std::vector<int> widths;
        int rows;
        std::vector<std::string> labels;
    } cases[] = {
        {{30, 30, 30}, 0, {}},
        {{30, 30}, 21, {"Page 1 of 3 [R1, C1]", "Page 2 of 3 [R2, C1]", "Page 3 of 3 [R3, C1]"}},
        {{60, 60},
         20,
         {"Page 1 of 4 [R1, C1]", "Page 2 of 4 [R1, C2]", "Page 3 of 4 [R2, C1]",
          "Page 4 of 4 [R2, C2]"}},
    };
    for (auto& c : cases) {
        GridDataColumns columns = columnsOf(c.widths, c.rows);
        // Two columns of 60 do not fit into 100 and form two groups. With 20 rows at 10 per page
        // that makes 2 x 2 pages, while 21 rows in a single group need a third page for the last
        // row.
        const int groups = assignColumnPages(columns, 100);
        // 105 / 10 = 10 rows per page
        const auto pages = layoutPages(columns, groups, 105, 10);
        EXPECT_EQ(labels(pages), c.labels);
    }
}

TEST(GridLayout, BandsHoldTheirRowsAndGroupsTheirColumns) {
    GridDataColumns columns = columnsOf({60, 60, 30}, 21);
    const int groups = assignColumnPages(columns, 100);
    const auto pages = layoutPages(columns, groups, 100, 10);
    // The widths give the groups 60 and 60 + 30, and 21 rows give three bands, so 3 x 2 = 6 pages.
    // Page 1 is the first band's second group, and page 5 holds row 20 alone.
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(pages[0].firstRow, 0);
    EXPECT_EQ(pages[0].lastRow, 9);
    EXPECT_EQ(pages[5].firstRow, 20);
    EXPECT_EQ(pages[5].lastRow, 20);
    ASSERT_EQ(pages[1].columns.size(), 2u);
    EXPECT_EQ(pages[1].columns[0]->title, "C1");
    EXPECT_EQ(pages[1].columns[1]->title, "C2");
}

TEST(GridLayout, AtLeastOneRowPerPage) {
    GridDataColumns columns = columnsOf({10}, 3);
    // 5 / 40 is 0 rows per page, which is raised to 1. Otherwise no page could take a row and
    // three rows would not give three pages.
    const auto pages = layoutPages(columns, 1, 5, 40);
    EXPECT_EQ(pages.size(), 3u);
}

TEST(GridColumns, RecordsFillTheColumnsTheyName) {
    GridDataColumns columns;
    setColumnTitles(columns, {"ID", "Missing", "Start_DateTime", "Notes"});
    EXPECT_EQ(columns[2].index, 2);
    // -1 means that no page group has been assigned yet.
    EXPECT_EQ(columns[2].columnPage, -1);
    // Fields are matched by name, so their order in a record does not matter.
    addRecord(columns, {{"Notes", Variant("n1")},
                        {"ID", Variant(1)},
                        {"Start_DateTime", Variant(DateTime{2004, 3, 12, 9, 5, 0})}});
    // Null fields are stored as empty text, which keeps the values of a column in step with the
    // rows.
    addRecord(columns, {{"ID", Variant(2)}, {"Start_DateTime", Variant()}, {"Notes", Variant()}});
    EXPECT_EQ(columns[0].values, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(columns[1].values.empty());
    EXPECT_EQ(columns[2].values, (std::vector<std::string>{"2004-03-12 09:05:00", ""}));
    EXPECT_EQ(columns[3].values, (std::vector<std::string>{"n1", ""}));
    // The column that no record names stays empty and does not lower the row count.
    EXPECT_EQ(rowCount(columns), 2);

    // New titles replace the columns together with their values, so a second table starts empty.
    setColumnTitles(columns, {"A"});
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_TRUE(columns[0].values.empty());
}

TEST(GridColumns, WidthIsTheWidestTextPlusThirty) {
    GridDataColumns columns;
    setColumnTitles(columns, {"Title", "X"});
    addRecord(columns, {{"Title", Variant("ab")}, {"X", Variant("a much longer text")}});
    measureColumns(columns, [](const std::string& s) { return int(s.size()) * 10; });
    // The title is the wider text here: 5 x 10 + 30 = 80. In the other column the 18 characters of
    // the value win with 180 + 30 = 210.
    EXPECT_EQ(columns[0].width, 80);
    EXPECT_EQ(columns[1].width, 210);

    // Titles measured in their own (bold) font, and a wider gap where asked.
    const auto value = [](const std::string& s) { return int(s.size()) * 10; };
    const auto title = [](const std::string& s) { return int(s.size()) * 13; };
    struct Case {
        int gap;
        int widths[2];
    } cases[] = {{0, {95, 210}}, {30, {95, 210}}, {64, {129, 244}}};
    // The gap has a lower bound of 30, so 0 and 30 give the same widths. With 64 the title column
    // becomes 5 x 13 + 64 = 129 and the other 180 + 64 = 244.
    for (const auto& c : cases) {
        measureColumns(columns, value, title, c.gap);
        EXPECT_EQ(columns[0].width, c.widths[0]) << c.gap;
        EXPECT_EQ(columns[1].width, c.widths[1]) << c.gap;
    }
}

} // namespace grid_layout_test

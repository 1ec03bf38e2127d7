// Pagination of a text table over printed pages: the page margins, the
// column widths, the grouping of columns into pages across and the cutting of
// rows into bands down. Pure arithmetic on printer units, so that the printer
// itself only draws what this decides.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace slidebank {

// One column of the table: its title (also the field that fills it) and one
// text per row.
struct GridDataColumn {
    std::string title;
    std::int32_t index = 0;
    std::vector<std::string> values;
    std::int32_t width = 0;       // printer units, measured when printing starts
    std::int32_t columnPage = -1; // page across the column is printed in
};

using GridDataColumns = std::vector<GridDataColumn>;

// One printed page: a band of rows and the columns of one group.
struct GridPrintPage {
    std::int32_t rowBand = 0;
    std::int32_t columnPage = 0;
    std::int32_t pageNumber = 0;
    std::vector<const GridDataColumn*> columns;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0; // inclusive
};

struct PageGeometry {
    int pageWidth = 0;
    int pageHeight = 0;
    int topMargin = 0;
    int bottomMargin = 0;
    int usableHeight = 0;
    int sideMargin = 0; // also the right margin
    int leftMargin = 0;
    int usableWidth = 0;
};

// Margins of 2.5 % top and bottom, 3 % right and twice that on the left.
PageGeometry pageGeometry(int pageWidth, int pageHeight);

// Width of each column: its widest text (title or value) plus 30.
void measureColumns(GridDataColumns& columns,
                    const std::function<int(const std::string&)>& textWidth);
// The same with the titles measured as they are printed (bold) and a gap of
// at least 30 between columns: at a printer's resolution 30 units are a
// hair's breadth, so the printer asks for a gap its text can be told apart by.
void measureColumns(GridDataColumns& columns,
                    const std::function<int(const std::string&)>& valueWidth,
                    const std::function<int(const std::string&)>& titleWidth, int gap);

// Walks the columns in order and starts a new group whenever the next column
// does not fit beside the current ones. Returns the number of groups. A column
// wider than the usable width gets a group of its own; when the first column
// is that wide, group 0 stays empty.
int assignColumnPages(GridDataColumns& columns, int usableWidth);

// The largest number of values of any column.
int rowCount(const GridDataColumns& columns);

// Pages band by band, and across the column groups within a band. No rows
// give no pages.
std::vector<GridPrintPage> layoutPages(const GridDataColumns& columns, int columnPageCount,
                                       int usableHeight, int lineHeight);

// "Page 2 of 4 [R1, C2]".
std::string pageLabel(const GridPrintPage& page, int pageCount);

} // namespace slidebank

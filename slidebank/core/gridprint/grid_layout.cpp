/*
 * Turns a filled table into a list of printed pages. measureColumns must run first, because
 * assignColumnPages groups by the widths it stores, and layoutPages then picks columns by the
 * group numbers stored there. The group count returned by assignColumnPages is what layoutPages
 * expects as columnPageCount, and pageGeometry supplies usable sizes for both steps.
 */
#include "core/gridprint/grid_layout.h"

#include <algorithm>

namespace slidebank {

PageGeometry pageGeometry(int pageWidth, int pageHeight) {
    PageGeometry g;
    g.pageWidth = pageWidth;
    g.pageHeight = pageHeight;
    g.topMargin = int(pageHeight * 0.025);
    g.bottomMargin = int(pageHeight * 0.025);
    g.usableHeight = pageHeight - g.topMargin - g.bottomMargin;
    g.sideMargin = int(pageWidth * 0.03);
    // A page 1000 wide has a side margin of 30, a left margin of 60 and 910 left for columns.
    g.leftMargin = 2 * g.sideMargin;
    g.usableWidth = pageWidth - g.leftMargin - g.sideMargin;
    return g;
}

void measureColumns(GridDataColumns& columns,
                    const std::function<int(const std::string&)>& textWidth) {
    measureColumns(columns, textWidth, textWidth, 30);
}

void measureColumns(GridDataColumns& columns,
                    const std::function<int(const std::string&)>& valueWidth,
                    const std::function<int(const std::string&)>& titleWidth, int gap) {
    for (auto& column : columns) {
        int widest = titleWidth(column.title);
        for (const auto& value : column.values)
            widest = std::max(widest, valueWidth(value));
        column.width = widest + std::max(30, gap);
    }
}

int assignColumnPages(GridDataColumns& columns, int usableWidth) {
    int page = 0;
    long long used = 0;
    for (auto& column : columns) {
        // With 700 usable, widths 300, 300 and 500 go to groups 0, 0 and 1, since 600 + 500 no
        // longer fits.
        if (used + column.width > usableWidth) {
            ++page;
            used = column.width;
        } else {
            used += column.width;
        }
        column.columnPage = page;
    }
    return page + 1;
}

int rowCount(const GridDataColumns& columns) {
    std::size_t rows = 0;
    for (const auto& column : columns)
        rows = std::max(rows, column.values.size());
    return int(rows);
}

std::vector<GridPrintPage> layoutPages(const GridDataColumns& columns, int columnPageCount,
                                       int usableHeight, int lineHeight) {
    std::vector<GridPrintPage> pages;
    const int rows = rowCount(columns);
    // One row at least, even when a line is taller than the page, so that the split into bands
    // never divides by zero.
    const int rowsPerPage = std::max(1, lineHeight > 0 ? usableHeight / lineHeight : 1);
    const int bands = rows / rowsPerPage + (rows % rowsPerPage != 0 ? 1 : 0);
    int number = 0;
    for (int band = 0; band < bands; ++band) {
        const int first = band * rowsPerPage;
        // 25 rows at 10 a page make 3 bands, the last holding rows 20 to 24.
        const int last = std::min(first + rowsPerPage - 1, rows - 1);
        for (int group = 0; group < columnPageCount; ++group) {
            GridPrintPage page;
            page.rowBand = band;
            page.columnPage = group;
            page.pageNumber = number++;
            page.firstRow = first;
            page.lastRow = last;
            // The page keeps pointers into the caller's columns, which must stay alive and unmoved
            // while the pages are used.
            for (const auto& column : columns)
                if (column.columnPage == group)
                    page.columns.push_back(&column);
            pages.push_back(std::move(page));
        }
    }
    return pages;
}

std::string pageLabel(const GridPrintPage& page, int pageCount) {
    return "Page " + std::to_string(page.pageNumber + 1) + " of " + std::to_string(pageCount) +
           " [R" + std::to_string(page.rowBand + 1) + ", C" + std::to_string(page.columnPage + 1) +
           "]";
}

} // namespace slidebank

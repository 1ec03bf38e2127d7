// Column widths of the string grids: fitting a column to its widest text and
// stretching all columns to fill the grid.
#pragma once

#include <functional>
#include <vector>

namespace slidebank {

// Widest measured text + 10 over `cellCount` cells of one column (or row).
int FittedExtent(int cellCount, const std::function<int(int cell)>& measure);

// Sum of the widths and of the grid lines around and between them.
int TotalColumnWidth(const std::vector<int>& widths, int gridLineWidth);

// Raises widths below 1 to 1; then, when the total is positive and below
// `available`, scales every width up by available / total (truncated) and
// hands the pixels still missing out one at a time from the left, so that
// the total becomes `available` exactly. Columns are never narrowed.
void PadColumnWidths(std::vector<int>& widths, int available, int gridLineWidth);

} // namespace slidebank

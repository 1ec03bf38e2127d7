// The text a string grid puts on the clipboard: the heading row and column
// always, then the selected block; cells separated by TAB, lines ended by a
// single LF, nothing quoted.
#pragma once

#include <functional>
#include <string>

namespace slidebank {

struct GridRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const GridRect&, const GridRect&) = default;
};

// A selection of the single cell (0, 0) stands for the whole grid.
std::string GridClipboardText(const std::function<std::string(int col, int row)>& cell,
                              int colCount, int rowCount, GridRect selection);

} // namespace slidebank

/*
 * Builds the copied text from a cell callback, first settling the selection and then joining it
 * line by line behind the headings.
 */
#include "core/grid/grid_clipboard_text.h"

namespace slidebank {

std::string GridClipboardText(const std::function<std::string(int col, int row)>& cell,
                              int colCount, int rowCount, GridRect s) {
    if (s == GridRect{})
        s = {0, 0, colCount - 1, rowCount - 1};
    // Row 0 and column 0 are headings, written once whatever is selected.
    if (s.left == 0)
        s.left = 1;
    if (s.top == 0)
        s.top = 1;
    auto line = [&](int row) {
        std::string text = cell(0, row);
        for (int c = s.left; c <= s.right; ++c)
            text += '\t' + cell(c, row);
        return text + '\n';
    };
    std::string text = line(0);
    // When the whole grid is only a heading row, bottom is 0 and top 1, so no line follows the
    // heading.
    for (int r = s.top; r <= s.bottom; ++r)
        text += line(r);
    return text;
}

} // namespace slidebank

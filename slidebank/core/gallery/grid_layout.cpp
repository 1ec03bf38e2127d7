/*
 * Works out a grid of equal cells from the panel size and the largest image. ArrangeGrid clamps
 * the wanted scroll row and finds the range of visible images; CellPosition then places a cell
 * relative to that clamped row.
 */
#include "core/gallery/grid_layout.h"

#include <algorithm>

namespace slidebank {

GridLayout ArrangeGrid(const GridMetrics& m, int position) {
    GridLayout layout;
    if (m.imageCount <= 0)
        return layout;
    const int pitchX = m.imageWidth + kCellGap;
    const int pitchY = m.imageHeight + kCellGap;
    // At least one column, even in a panel narrower than a cell, since the row count divides by
    // it.
    layout.columnCount = std::max(1, (m.clientWidth - kCellGap) / pitchX);
    layout.rowCount =
        m.imageCount / layout.columnCount + (m.imageCount % layout.columnCount != 0 ? 1 : 0);
    layout.largeChange = std::max(0, m.clientHeight) / pitchY;
    layout.maxPosition = std::max(0, layout.rowCount - layout.largeChange);
    layout.position = std::clamp(position, 0, layout.maxPosition);

    const long long end =
        static_cast<long long>(layout.position) * pitchY + std::max(0, m.clientHeight);
    // A row cut off at the lower edge counts as visible: pitch 108, height 300 and position 1 end
    // at 408, which is 3 whole rows and a part, so 4.
    long long rows = end / pitchY;
    if (end % pitchY != 0 || rows == 0)
        ++rows;
    rows = std::min<long long>(rows, layout.rowCount);
    layout.firstVisible = layout.columnCount * layout.position;
    layout.lastVisible =
        static_cast<int>(std::min<long long>(layout.columnCount * rows - 1, m.imageCount - 1));
    return layout;
}

CellPlace CellPosition(const GridMetrics& m, const GridLayout& layout, int index) {
    if (layout.columnCount <= 0)
        return {};
    const int row = index / layout.columnCount;
    const int column = index % layout.columnCount;
    return {(m.imageWidth + kCellGap) * column + kCellGap,
            (m.imageHeight + kCellGap) * (row - layout.position) + kCellGap};
}

} // namespace slidebank

// The arithmetic of the scrolling image grid: how many columns and rows the
// cells make in a panel, how far the scroll bar reaches, which images are in
// view and where each cell lies. Cells have a pitch of the largest image plus
// 8 pixels with an 8-pixel margin at the left and top; the scroll position
// counts rows.
#pragma once

namespace slidebank {

inline constexpr int kCellGap = 8;

struct GridMetrics {
    int imageWidth = 0;   // W: the widest image
    int imageHeight = 0;  // H: the highest image
    int imageCount = 0;   // N
    int clientWidth = 0;  // CW of the panel
    int clientHeight = 0; // CH of the panel
};

struct GridLayout {
    int columnCount = 0;
    int rowCount = 0;
    int largeChange = 0; // whole rows that fit the panel
    int maxPosition = 0;
    int position = 0;     // the first row in view, limited to 0..maxPosition
    int firstVisible = 0; // image indices in view, inclusive;
    int lastVisible = -1; // lastVisible < firstVisible when nothing is
};

// Nothing in view (the default layout) when there are no images.
GridLayout ArrangeGrid(const GridMetrics& metrics, int position);

struct CellPlace {
    int left = 0;
    int top = 0;
};

// The top-left corner of image k's cell in the panel for the layout's
// scroll position (rows above the view give negative tops).
CellPlace CellPosition(const GridMetrics& metrics, const GridLayout& layout, int index);

} // namespace slidebank

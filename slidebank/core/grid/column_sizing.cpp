/*
 * Works out grid sizes from measured text and plain integers; PadColumnWidths calls
 * TotalColumnWidth twice, first for the scale factor and then for the pixels still missing.
 */
#include "core/grid/column_sizing.h"

namespace slidebank {

int FittedExtent(int cellCount, const std::function<int(int cell)>& measure) {
    int extent = (cellCount > 0 ? measure(0) : 0) + 10;
    for (int i = 1; i < cellCount; ++i)
        if (measure(i) + 10 > extent)
            extent = measure(i) + 10;
    return extent;
}

int TotalColumnWidth(const std::vector<int>& widths, int gridLineWidth) {
    long long total = (long long)(widths.size() + 1) * gridLineWidth;
    for (int w : widths)
        total += w;
    return int(total);
}

void PadColumnWidths(std::vector<int>& widths, int available, int gridLineWidth) {
    if (widths.empty())
        return;
    for (int& w : widths)
        if (w < 1)
            w = 1;
    const int total = TotalColumnWidth(widths, gridLineWidth);
    if (total <= 0 || available <= total)
        return;
    const double ratio = double(available) / double(total);
    for (int& w : widths)
        w = int(w * ratio);
    const int rest = available - TotalColumnWidth(widths, gridLineWidth);
    for (int n = 0; n < rest; ++n)
        ++widths[std::size_t(n) % widths.size()];
}

} // namespace slidebank

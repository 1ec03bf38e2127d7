/*
 * Lists, row by row from the top, the columns an ellipse covers, already cut to the plane; rows
 * with no column inside it are left out, so the list can be empty.
 */
#include "elliptical_region.h"

#include <algorithm>
#include <cmath>

namespace rasterkit {

std::vector<RowSpan> EllipseSpans(int x, int y, int width, int height, std::uint32_t planeWidth,
                                  std::uint32_t planeHeight) {
    std::vector<RowSpan> spans;
    // planeHeight - 1 below is unsigned and would wrap for 0.
    if (planeWidth == 0 || planeHeight == 0)
        return spans;
    width = std::max(width, 2);
    height = std::max(height, 2);
    const std::int64_t a = width / 2, b = height / 2;
    const std::int64_t cx = x + a, cy = y + b;
    const double a2 = double(a * a), b2 = double(b * b);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t(y) + height - 1, planeHeight - 1);
    for (std::int64_t r = top; r <= bottom; ++r) {
        const double d = double((r - cy) * (r - cy));
        // A 4 x 4 box at (0, 0) has a = b = 2 and centre (2, 2): row 0 gives s = 0, column 2
        // alone; row 1 gives sqrt(3), cut to 1, columns 1 to 3.
        const auto s = std::int64_t(std::sqrt(std::max(0.0, (1.0 - d / b2) * a2)));
        const std::int64_t first = std::max<std::int64_t>(0, cx - s);
        const std::int64_t last = std::min<std::int64_t>(cx + s, std::int64_t(planeWidth) - 1);
        if (first <= last)
            spans.push_back({std::uint32_t(r), std::uint32_t(first), std::uint32_t(last)});
    }
    return spans;
}

} // namespace rasterkit

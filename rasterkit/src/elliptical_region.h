// The elliptical region of a box (x, y, width, height): width and height
// below 2 count as 2; a = width / 2, b = height / 2 (integer halves), centre
// (x + a, y + b). Row r of y to y + height - 1 spans the columns centre x
// -s to +s, s = sqrt(max(0, (1 - (r - cy)^2 / b^2) x a^2)) truncated. The
// spans come clipped to the plane once, so the measures walk them without a
// test per pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace rasterkit {

struct RowSpan {
    std::uint32_t row = 0;
    std::uint32_t first = 0; // first and last column, both inside the plane
    std::uint32_t last = 0;
};

std::vector<RowSpan> EllipseSpans(int x, int y, int width, int height, std::uint32_t planeWidth,
                                  std::uint32_t planeHeight);

} // namespace rasterkit

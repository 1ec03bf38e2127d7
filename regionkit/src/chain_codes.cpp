/*
 * Turns the straight link between two points into one-byte step codes and works out how far a
 * chain block grows. CalculateChainLink takes its step count from LinkLength and looks up each
 * rounded step in the direction tables through CodeOf.
 */
#include "chain_codes.h"

#include <cmath>
#include <cstdlib>

namespace regionkit {

namespace {

std::uint8_t CodeOf(std::int64_t dx, std::int64_t dy) {
    for (std::uint8_t c = 0; c < 8; ++c)
        if (kStepX[c] == dx && kStepY[c] == dy)
            return c;
    // A step of (0, 0) cannot arise with half-up rounding; written as 0.
    return 0;
}

} // namespace

std::uint64_t LinkLength(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    // The parameters are 64 bits wide, so the difference of two 32-bit coordinates cannot
    // overflow.
    const std::uint64_t dx = static_cast<std::uint64_t>(std::llabs(x2 - x1));
    const std::uint64_t dy = static_cast<std::uint64_t>(std::llabs(y2 - y1));
    return dx > dy ? dx : dy;
}

void CalculateChainLink(std::vector<std::uint8_t>& codes, std::int32_t x1, std::int32_t y1,
                        std::int32_t x2, std::int32_t y2) {
    const std::uint64_t n = LinkLength(x1, y1, x2, y2);
    if (n == 0)
        return;
    const double dx = double(x2) - double(x1);
    const double dy = double(y2) - double(y1);
    double xIncrement = std::fabs(dx) / double(n);
    double yIncrement = std::fabs(dy) / double(n);
    if (x1 > x2)
        xIncrement = -xIncrement;
    if (y1 > y2)
        yIncrement = -yIncrement;
    double x = x1;
    double y = y1;
    std::int64_t lastX = x1;
    std::int64_t lastY = y1;
    // From (0, 0) to (4, 2), n is 4 and y runs 0.5, 1, 1.5, 2, rounded to 1, 1, 2, 2: codes 7, 0,
    // 7, 0.
    for (std::uint64_t k = 0; k < n; ++k) {
        x += xIncrement;
        y += yIncrement;
        const auto nx = static_cast<std::int64_t>(std::floor(x + 0.5));
        const auto ny = static_cast<std::int64_t>(std::floor(y + 0.5));
        codes.push_back(CodeOf(nx - lastX, ny - lastY));
        lastX = nx;
        lastY = ny;
    }
}

std::size_t GrownSize(std::size_t size, std::size_t index) {
    // Signed, so a size below 10 does not wrap. Size 4096 holds for index 4086 and becomes 8192 at
    // 4087.
    while (static_cast<long long>(index) > static_cast<long long>(size) - 10)
        size += kChainBlockStep;
    return size;
}

} // namespace regionkit

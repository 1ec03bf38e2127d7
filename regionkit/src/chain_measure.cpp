#include "chain_measure.h"

#include "chain_block.h"

#include <cmath>
#include <cstring>

namespace regionkit {

namespace {

void Count(StepCounts& counts, std::uint8_t code) {
    if (code & 1)
        ++counts.diagonal;
    else if (code == 0 || code == 4)
        ++counts.axialX;
    else
        ++counts.axialY;
}

} // namespace

PixelSize PixelSizeOf(const ROI_CALIBRATION& calibration) {
    // The unit texts are compared up to their terminators, never past the
    // end of their fields.
    const std::size_t n = sizeof calibration.XUnits;
    if (strnlen(calibration.XUnits, n) != strnlen(calibration.YUnits, n) ||
        std::strncmp(calibration.XUnits, calibration.YUnits, n) != 0)
        return {};
    return {calibration.XUnitsPerPixel, calibration.YUnitsPerPixel};
}

double StepCounts::length(PixelSize size) const {
    return double(axialX) * size.x + double(axialY) * size.y +
           double(diagonal) * std::sqrt(size.x * size.x + size.y * size.y);
}

std::optional<StepCounts> CountSteps(std::uint32_t chain) {
    StepCounts counts;
    LockedChain locked(chain);
    const auto end = locked.walk([&](const Segment& s) {
        for (std::size_t i = 0; i < s.count; ++i)
            Count(counts, s.codes[i]);
    });
    if (!end)
        return std::nullopt;
    return counts;
}

std::optional<AreaResult> ChainArea(std::uint32_t chain, PixelSize size) {
    // The trapezoid sum of the polygon through the step positions, with h
    // the height above the segment's start (up is smaller y).
    static constexpr double kAreaStep[8][2] = {{0.0, 1},  {0.5, 1},   {0.0, 0}, {0.5, -1},
                                               {0.0, -1}, {-0.5, -1}, {0.0, 0}, {-0.5, 1}};
    StepCounts counts;
    double sum = 0.0;
    bool closed = true;
    LockedChain locked(chain);
    const auto end = locked.walk([&](const Segment& s) {
        double h = 0.0;
        std::int64_t dx = 0;
        std::int64_t dy = 0;
        for (std::size_t i = 0; i < s.count; ++i) {
            const std::uint8_t c = s.codes[i];
            // S changes by sign x (h + offset) for steps with an x part.
            sum += kAreaStep[c][1] * (h + kAreaStep[c][0]);
            h -= kStepY[c];
            dx += kStepX[c];
            dy += kStepY[c];
            Count(counts, c);
        }
        if (dx != 0 || dy != 0)
            closed = false;
    });
    if (!end || !closed)
        return std::nullopt;
    return AreaResult{std::fabs(sum) * size.x * size.y, counts.length(size)};
}

} // namespace regionkit

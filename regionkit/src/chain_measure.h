// Length, perimeter and area of a chain, in pixels or in the calibrated
// unit.
#pragma once

#include "regionkit/regionkit.h"

#include <cstdint>
#include <optional>

namespace regionkit {

// The size of one step: (XUnitsPerPixel, YUnitsPerPixel) when the x and y
// unit texts are equal byte for byte, else (1, 1).
struct PixelSize {
    double x = 1.0;
    double y = 1.0;
};
PixelSize PixelSizeOf(const ROI_CALIBRATION& calibration);

struct StepCounts {
    std::uint64_t axialX = 0; // codes 0 and 4
    std::uint64_t axialY = 0; // codes 2 and 6
    std::uint64_t diagonal = 0;

    double length(PixelSize size) const;
};

struct AreaResult {
    double area = 0.0;
    double perimeter = 0.0;
};

// Steps of all segments; nothing for a chain that cannot be read.
std::optional<StepCounts> CountSteps(std::uint32_t chain);

// Area |S| x X x Y over all segments and the perimeter; nothing when the
// chain cannot be read or a segment does not return to its start.
std::optional<AreaResult> ChainArea(std::uint32_t chain, PixelSize size);

} // namespace regionkit

// The ratio source: what the Ratio Source dialog chose and the exports
// read. RunRatio dispatches it to the ratio operation of its mode.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>

namespace quotient {

enum RatioSourceMode : std::uint8_t { Diadic = 0, ND = 1, Self = 2 };

struct RatioSourceState {
    RatioSourceMode Mode = Diadic;
    MM_IMAGE_HANDLE NumeratorImage = 0;   // the numerator (Diadic), the source (ND, Self)
    MM_IMAGE_HANDLE DenominatorImage = 0; // Diadic only
    std::int32_t NumeratorIndex = 0;      // ND: chosen list entry; Self: first frame
    std::int32_t DenominatorIndex = 0;    // ND: chosen list entry; Self: last frame
    double NumeratorPosition = 0.0;       // ND: stamp position of the numerator plane
    double DenominatorPosition = 0.0;
    std::int32_t DimensionOfInterest = 2; // ND and Self: 2, 3 or 4
};

// The new image of the state's operation, or 0 (also for a mode outside
// Diadic, ND and Self). Errors of the pixel classes pass through.
MM_IMAGE_HANDLE RunRatio(const RatioSourceState& state);

} // namespace quotient

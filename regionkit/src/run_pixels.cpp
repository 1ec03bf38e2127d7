/*
 * Defines the shared row of zeros and reduces a fractional threshold to an integer bound for the
 * pixel loops.
 */
#include "run_pixels.h"

#include <cmath>

namespace regionkit {

const std::uint8_t kZeroPixels[kLongestRun] = {};

IntegerThreshold IntegerThresholdOf(double threshold) {
    if (std::isnan(threshold) || threshold > 65536.0)
        return {true, 0};
    if (threshold <= 0.0)
        return {false, 0};
    // 2.3 becomes 3, while 3.0 stays 3.
    return {false, static_cast<std::int64_t>(std::ceil(threshold))};
}

} // namespace regionkit

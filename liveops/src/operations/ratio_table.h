// The ratio table of the 8-bit ratio: 256 x 256 display levels indexed
// [numerator level][denominator level] for a scale A and the thresholds tn
// and td. Numerators below tn and denominators below td give the middle
// level 128; a quotient F of the smaller level by the larger one is spread
// below 128 (denominator smaller) or above it (numerator smaller or equal),
// reaching 0 or 255 where F >= A.
#pragma once

#include <cstdint>

namespace liveops {

inline constexpr std::size_t kRatioLevels = 256;

void BuildRatioTable(uint8_t* table, double scale, uint8_t numeratorThreshold,
                     uint8_t denominatorThreshold);

} // namespace liveops

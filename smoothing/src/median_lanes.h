// The 3x3 median of a whole plane of integer lanes, built for the processor
// the program runs on (AVX-512 or AVX2 where present).
//
// The plane has `height` rows of `lanes` lanes, `sourceStride` and
// `resultStride` lanes apart. A lane's left and right neighbours lie `step`
// lanes away (1 for grey pixels, 3 for the channels of colour pixels); the
// rows above the first and below the last repeat them, and at a row's ends
// the lane itself stands in for its missing neighbour. Each result lane is
// the fifth smallest of its window's nine, at most `max`. The result's
// lanes do not overlap the source's.
#pragma once

#include <cstdint>

namespace smoothing {

void MedianLanes(std::uint8_t* result, long resultStride, const std::uint8_t* source,
                 long sourceStride, long lanes, long height, int step, std::uint8_t max);
void MedianLanes(std::uint16_t* result, long resultStride, const std::uint16_t* source,
                 long sourceStride, long lanes, long height, int step, std::uint16_t max);

} // namespace smoothing

// Row loops of the 3x3 filters on lanes of one integer class, built for the
// processor the program runs on (AVX-512 or AVX2 where present).
//
// Each takes the window rows r0 (above), r1 (the output row) and r2
// (below) of n lanes; a lane's left and right neighbours lie `step` lanes
// away (1 for grey pixels, 3 for the channels of colour pixels), and at the
// row's ends the border pixel stands in for the missing neighbour. Each
// stores min(value, max). The scratch holds at least FilterScratchLanes(n,
// step) lanes of the type given.
#pragma once

#include <cstdint>

namespace pixelfamily::kernels {

inline long FilterScratchLanes(long n, int step) {
    return 3 * (n + 2 * long(step));
}

// The window sum divided by 9, truncated (the mean's truncation exactly).
void BoxMean(std::uint8_t* out, const std::uint8_t* r0, const std::uint8_t* r1,
             const std::uint8_t* r2, long n, int step, std::uint8_t max, std::uint16_t* scratch);
void BoxMean(std::uint16_t* out, const std::uint16_t* r0, const std::uint16_t* r1,
             const std::uint16_t* r2, long n, int step, std::uint16_t max, std::uint32_t* scratch);

// The fifth smallest of the nine.
void MedianRow(std::uint8_t* out, const std::uint8_t* r0, const std::uint8_t* r1,
               const std::uint8_t* r2, long n, int step, std::uint8_t max, std::uint8_t* scratch);
void MedianRow(std::uint16_t* out, const std::uint16_t* r0, const std::uint16_t* r1,
               const std::uint16_t* r2, long n, int step, std::uint16_t max,
               std::uint16_t* scratch);

// The largest and the smallest of the nine.
void MaximumRow(std::uint8_t* out, const std::uint8_t* r0, const std::uint8_t* r1,
                const std::uint8_t* r2, long n, int step, std::uint8_t max, std::uint8_t* scratch);
void MaximumRow(std::uint16_t* out, const std::uint16_t* r0, const std::uint16_t* r1,
                const std::uint16_t* r2, long n, int step, std::uint16_t max,
                std::uint16_t* scratch);
void MinimumRow(std::uint8_t* out, const std::uint8_t* r0, const std::uint8_t* r1,
                const std::uint8_t* r2, long n, int step, std::uint8_t max, std::uint8_t* scratch);
void MinimumRow(std::uint16_t* out, const std::uint16_t* r0, const std::uint16_t* r1,
                const std::uint16_t* r2, long n, int step, std::uint16_t max,
                std::uint16_t* scratch);

} // namespace pixelfamily::kernels

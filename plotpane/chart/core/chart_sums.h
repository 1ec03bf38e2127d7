// Exact sums of runs of 8- and 16-bit pixels (12-bit words less their top
// four bits), the inner loop of the chart's traces: a plain loop for the
// baseline and vector sums for AVX2, the best the processor runs picked
// once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chart {

std::uint64_t SumBytes(const std::uint8_t* pixels, std::size_t count);
std::uint64_t SumWords(const std::uint16_t* pixels, std::size_t count);
std::uint64_t SumTwelveBitWords(const std::uint16_t* pixels, std::size_t count);

} // namespace chart

// The running maximum of a block of pixels: maxima[i] = max(maxima[i],
// values[i]) over n pixels, on the widest vectors the processor offers
// (chosen once, when the program is loaded).
#pragma once

#include <cstddef>
#include <cstdint>

namespace volrender {

void FoldMaxima(std::uint8_t* maxima, const std::uint8_t* values, std::size_t n);
void FoldMaxima(std::uint16_t* maxima, const std::uint16_t* values, std::size_t n);

} // namespace volrender

// The display conversion of colour rows: each channel of a 24- or 32-bit
// colour pixel through its third of the channel's three-part map (red at
// byte 0, green at 256, blue at 512 of the table) into a DIB pixel of the
// same size. The DIB pixel takes mapped blue, green, red in bytes 0, 1, 2,
// except for reversed 32-bit colour, whose DIB's bit-field masks put red in
// byte 0: there mapped red, green, blue. A 32-bit DIB pixel's fourth byte is
// left as it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace display {

// n pixels at `in` into n DIB pixels at `out` through the 768-entry map.
using ColourRow = void (*)(const std::uint8_t* in, std::size_t n, const std::uint8_t* map,
                           std::uint8_t* out);

// The kernel of one of the four colour types; null for any other type.
ColourRow ColourRowFor(int type);

} // namespace display

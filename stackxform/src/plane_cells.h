// The pixel loops of the ND operations over the cells of a plane: one cell
// per pixel, or one per byte (blue, green, red) of a colour pixel. The work
// buffer holds one single-precision float per cell; every step rounds to
// single precision, as the operations are defined.
#pragma once

#include "pixelfamily/family_traits.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace stackxform {

template <ImageType T> struct PlaneCells {
    static constexpr bool kColour = T == MM_24_BIT_COLOUR;
    static constexpr int kChannels = kColour ? 3 : 1;
    // A cell as stored: a colour byte, else the pixel itself.
    using Cell = std::conditional_t<kColour, std::uint8_t, pixelfamily::StoredPixel<T>>;
};

// buffer = buffer + cell, read as an unsigned integer (a float for floats).
template <class Cell>
inline void AddCells(float* __restrict buffer, const Cell* __restrict cells, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = buffer[i] + float(cells[i]);
}

// buffer = buffer - cell.
template <class Cell>
inline void SubtractCells(float* __restrict buffer, const Cell* __restrict cells,
                          std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = buffer[i] - float(cells[i]);
}

// buffer = -cell, the first plane of a difference.
template <class Cell>
inline void NegateCells(float* __restrict buffer, const Cell* __restrict cells, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = -float(cells[i]);
}

// buffer = (cell + buffer) x sign, the second plane of a difference.
template <class Cell>
inline void DifferenceCells(float* __restrict buffer, const Cell* __restrict cells,
                            std::size_t count, float sign) {
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = (float(cells[i]) + buffer[i]) * sign;
}

// A colour channel: below 0 (or NaN) gives 0, above 255 gives 255, else
// the value truncated toward zero.
inline std::uint8_t ClampToByte(double value) {
    if (!(value >= 0.0))
        return 0;
    if (value > 255.0)
        return 255;
    return std::uint8_t(value);
}

// The luminance of three channel values (blue, green, red in this order)
// with the single-precision weights, as a float.
inline float ChannelLuminance(const float* bgr) {
    using pixelfamily::RGBTRIPLE_Class;
    return float(double(bgr[2]) * double(RGBTRIPLE_Class::RedBalance) +
                 double(bgr[1]) * double(RGBTRIPLE_Class::GreenBalance) +
                 double(bgr[0]) * double(RGBTRIPLE_Class::BlueBalance));
}

} // namespace stackxform

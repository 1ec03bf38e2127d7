// The exact extremes of a plane, written into the image header.
#pragma once

#include "imagestore/imagestore.h"

#include <cstddef>
#include <cstdint>

namespace tonescale {

// 0 for image 0, a handle the store rejects, a position outside the image
// or a leaf that cannot be locked; else 1. Bytes for 8-bit binary and grey,
// unsigned 16-bit words (not masked) for 12- and 16-bit, floats for 32-bit
// float; other pixel types read nothing and change nothing.
int CalculateMinMax(MM_IMAGE_HANDLE image, const MM_VECTOR& position);

// The extremes of n values (n > 0).
template <class T> void MinMaxOf(const T* values, std::size_t n, T* min, T* max);

// The extremes of values[i] & mask (n > 0), with the best vector
// instructions of the machine.
void MaskedExtremes16(const std::uint16_t* values, std::size_t n, std::uint16_t mask,
                      std::uint16_t* min, std::uint16_t* max);

} // namespace tonescale

// The ten display curves and packed colours of channel maps.
#pragma once

#include <cstdint>

namespace tonescale {

// Fills table[0..n) with the curve of the map type (bits 0..5; above 9:
// gamma) and reverses it when the type has MM_MAP_INVERT. Values are
// computed in double precision and truncated toward zero into the byte.
void FillMapCurve(std::uint8_t* table, std::uint32_t n, int mapType, double coefficient);

// 0x01000000 + blue x 65536 + green x 256 + red.
std::int32_t PackColour(std::uint8_t blue, std::uint8_t green, std::uint8_t red);
// Bytes blue, green, red and the marker (1 for a valid packed colour).
void UnpackColour(std::int32_t packed, std::uint8_t out[4]);
// A packed colour stored as a double, truncated toward zero; values outside
// the 32-bit range (and NaN) give 0, which has no marker.
std::int32_t PackedFromDouble(double value);

// Index trunc(value) clamped into 0..n - 1; NaN gives 0.
std::uint32_t ClampedIndex(double value, std::uint32_t n);

} // namespace tonescale

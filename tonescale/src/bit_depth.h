// The bit-depth states of an image: values "10 Bit Data", "11 Bit Data" and
// "14 Bit Data" of the section "Image Bits" of its comment, set when the
// value is "TRUE" in any case.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>

namespace tonescale {

enum class BitState { Ten, Eleven, Fourteen };

bool GetBitState(MM_IMAGE_HANDLE image, BitState state);
// Writes "TRUE" or "FALSE"; false when the comment could not be written.
bool SetBitState(MM_IMAGE_HANDLE image, BitState state, bool set);

// The data range a pixel type holds once its states are taken into account.
struct DataDepth {
    bool ten = false;      // 12-bit image holding 10-bit data
    bool eleven = false;   // 12-bit image holding 11-bit data (not with ten)
    bool fourteen = false; // 16-bit image holding 14-bit data
};
// Asks only the states that matter for the pixel type.
DataDepth ReadDataDepth(MM_IMAGE_HANDLE image, int pixelType);

// The levels one channel of the type holds at the data depth: 256 for 8-bit
// grey and the four colour types, 4096 for 12-bit grey (1024 or 2048 with
// ten- or eleven-bit data), 65536 for 16-bit grey (16384 with fourteen-bit
// data); 0 for the types without a data depth (binary, float, the wide grey
// and colour types, complex).
std::uint32_t DepthLevels(int pixelType, const DataDepth& depth);

// The entries of a channel's lookup table (pixel::MapTableSize with the
// type's narrow-data state).
std::uint32_t MapTableSize(int pixelType, const DataDepth& depth);

} // namespace tonescale

// A channel's display map (one 8-bit level per input level), copied once
// per conversion into a table that covers every index the pixel type can
// produce, so that the pixel loops index it without a check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imagestore/images.h"

namespace screenout {

// Indices a pixel type can look up: 4096 for 12-bit grey (v AND 0x0FFF),
// 65536 for 16 and 32-bit grey and float, 768 (three parts) for the colour
// types, 256 otherwise.
std::size_t MapIndexRange(int type);

// Whether a stored table of `bytes` entries was built for the type (the
// bit-depth states allow 1024 entries for 12-bit and 16384 for 16-bit).
bool MapSizeFits(int type, std::uint32_t bytes);

// The channel's table at the position, built through the intensity-mapping
// library when it has none or when it has one of a size the type cannot
// have (left from a former type). Entries past the stored ones repeat its
// last entry. Nothing when no table can be had, read or locked.
std::optional<std::vector<std::uint8_t>> PaddedMap(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                                                   int type);

// The stored table padded to the type's index range as above, from a table
// the caller has already found or built. Nothing when it is empty or cannot
// be locked.
std::optional<std::vector<std::uint8_t>> PadMapTable(MM_HANDLE table, int type);

} // namespace screenout

// A channel's display map (one 8-bit level per input level), copied once
// per conversion into a table that covers every index the pixel type can
// produce (pixel::MapIndexRange), so that the pixel loops index it without
// a check.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "imagestore/images.h"

namespace screenout {

// The channel's table at the position, built through the intensity-mapping
// library when it has none or when it has one of a size the type cannot
// have (left from a former type). Entries past the stored ones repeat its
// last entry. Nothing when no table can be had, read or locked.
std::optional<std::vector<std::uint8_t>> PaddedMap(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                                                   int type);

} // namespace screenout

// The packed DIB that shows a plane of each pixel type: 8 bits with a
// 256-colour table for the grey types, 24 or 32 bits for the colour types
// (masks for reversed 32-bit colour), sizes worked out by platform/gdi's
// packed-DIB layout.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/packed_dib.h"

namespace screenout {

// The DIB for a plane of the type and size; nothing for an empty plane, a
// side above 65535, or sizes that overflow the header or the memory block.
std::optional<platform::PackedDibLayout> ShapeFor(int type, std::uint32_t width,
                                                  std::uint32_t height);

} // namespace screenout

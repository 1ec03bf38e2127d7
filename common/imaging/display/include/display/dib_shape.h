// The packed DIB that shows a plane of each pixel type: 8 bits with a
// 256-colour table for the grey types, 24 or 32 bits for the colour types
// (byte masks red, green, blue for reversed 32-bit colour), sizes worked
// out by platform/gdi's packed-DIB layout.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/packed_dib.h"

namespace display {

// The DIB for a plane of the type and size; nothing for an empty plane, a
// side above 65535, or sizes that overflow the header or the memory block.
std::optional<platform::PackedDibLayout> DisplayDibShape(int type, std::int64_t width,
                                                         std::int64_t height);

} // namespace display

// One plane in display bytes for the writers that store what the display
// shows (8-bit TIFF slices, bitmaps, AVI frames): the display unit's row
// kernels over bands of rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/padded_map.h"

namespace imgio {

// A plane of `height` rows of `width` samples one after another through a
// padded map table (display::PaddedMap): word samples masked (by arithmetic
// for a shift or scale map), float samples by the display's float rule. The rows of a large plane
// are shared among the row-band pool's threads; `threads` 0 chooses by the plane's size, 1 keeps
// the caller's thread alone.
void mapU16Plane(const uint16_t* in, uint32_t width, uint32_t height, uint16_t mask,
                 const display::PaddedMap& padded, uint8_t* out, unsigned threads);
void mapFloatPlane(const float* in, uint32_t width, uint32_t height, double min, double max,
                   const display::PaddedMap& padded, uint8_t* out, unsigned threads);

} // namespace imgio

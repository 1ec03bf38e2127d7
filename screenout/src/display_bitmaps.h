// The 24-bit bitmaps of a display object: the whole image composed of its
// shown channels, and any rectangle of it at an integer zoom.
#pragma once

#include "composition.h"
#include "platform/dib.h"
#include "platform/global_memory.h"

namespace screenout {

// Bytes per row of a 24-bit DIB of the width.
inline std::uint64_t Stride24(std::uint32_t width) {
    return (std::uint64_t(width) * 3 + 3) & ~std::uint64_t{3};
}

// The composed picture in `dib` when it is a 24-bit DIB of the image's size
// that holds all its rows, else in a new block (`dib` freed). When the
// channels cannot be prepared the pixels keep their values. 0 when no block
// can be made. The rows go over `threads` threads, 0 choosing by size as
// the plane conversion does.
HGLOBAL ComposeBitmap(const CompositionSource& source, HGLOBAL dib, unsigned threads = 0);

// A new 24-bit DIB of size.right x size.bottom showing the source rectangle
// (the whole image when null) at the zoom, centred; 0 when the channels
// cannot be prepared or the size is empty or past 65535.
HGLOBAL ScaledBitmap(const CompositionSource& source, const RECT* from, int zoom, const RECT& size);

} // namespace screenout

// An image's first plane as a 24-bit DIB, as it is displayed: grey types
// through channel 0's map table and LUT, 24-bit colour unchanged.
#pragma once

#include "imagestore/images.h"
#include "platform/global_memory.h"

namespace rasterkit {

// The DIB (biSizeImage filled, the image's first row at the top), or 0 for
// an invalid image, a size the memory cannot hold, or a plane or map table
// that cannot be locked. Types other than grey and 24-bit colour leave the
// pixels 0.
HGLOBAL Create24Dib(MM_IMAGE_HANDLE image);

} // namespace rasterkit

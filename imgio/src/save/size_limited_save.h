// The multi-image TIFF saves under the single-file size limit.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>

namespace imgio {

// Saves of types 7, 8 and 14 under the limit: one file, or the parts of a
// split save; refused with a box when no split fits.
int32_t WriteTIFUnderSizeLimit(const char* path, int32_t saveType, MM_IMAGE_HANDLE image);

} // namespace imgio

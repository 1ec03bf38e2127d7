// One plane of an image, through its channel's display map and LUT, as a
// packed DIB in movable global memory.
#pragma once

#include "imagestore/images.h"
#include "platform/global_memory.h"

namespace screenout {

// The DIB of the plane at the position, reusing `dib` when its header and
// size fit, else freeing it. 0 for image 0 (dib left alone) or on failure
// (dib freed). `threads` as display::ConvertPlaneRows takes it.
HGLOBAL UpdateCurrentDib(MM_IMAGE_HANDLE image, const MM_VECTOR& position, HGLOBAL dib,
                         unsigned threads = 0);

} // namespace screenout

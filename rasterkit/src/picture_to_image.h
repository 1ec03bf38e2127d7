// A picture captured from a device context, put into a new image through a
// mask.
#pragma once

#include "imagestore/images.h"
#include "platform/global_memory.h"

namespace rasterkit {

// Mode 0: the image rendered as displayed, the selected capture pixels
// copied over it, made an image by DibToImage(rendered, pixelMode) with the
// image's x and y resolution and units. Other modes: a grey copy of a
// 24-bit colour image or a full copy of any other, with the capture burned
// into its first plane (BurnCapture). 0 when anything fails, nothing left
// behind. The capture and the mask stay the caller's.
MM_IMAGE_HANDLE PictureToImage(int mode, HGLOBAL capture, int pixelMode, MM_IMAGE_HANDLE image,
                               HGLOBAL mask);

} // namespace rasterkit

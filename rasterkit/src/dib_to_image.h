// Images made from 24-bit DIBs: the grabbed picture as a colour or a grey
// image, and a grey image widened to colour as it is displayed.
#pragma once

#include "imagestore/images.h"
#include "platform/global_memory.h"

namespace rasterkit {

// A new image "Grabbed" with the default header from an uncompressed
// 24-bit DIB: MM_24_BIT_COLOUR for mode 1, else MM_8_BIT_GREY of the green
// bytes with a grey LUT. 0 when the block is no such DIB, its rows pass the
// block or biSizeImage, or the image cannot be made. The DIB is left as it
// was.
MM_IMAGE_HANDLE DibToImage(HGLOBAL dib, int mode);

// A new MM_24_BIT_COLOUR image of the image's width and height with the
// default header, holding the first plane as Create24Dib renders it; 0 for
// an invalid image or a failure (nothing is left behind).
MM_IMAGE_HANDLE Bit8ToBit24(MM_IMAGE_HANDLE image);

} // namespace rasterkit

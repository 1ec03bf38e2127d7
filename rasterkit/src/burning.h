// Pictures drawn by the host (overlay text, marks) put into bitmaps and
// images through a mask: a mask pixel selects its picture pixel when any of
// its three bytes is 100 or less (a white mask keeps everything, a black
// one takes everything).
#pragma once

#include <cstdint>

#include "imagestore/images.h"
#include "platform/global_memory.h"

namespace rasterkit {

constexpr bool MaskSelects(const std::uint8_t* maskPixel) {
    return maskPixel[0] <= 100 || maskPixel[1] <= 100 || maskPixel[2] <= 100;
}

// Copies every picture pixel the mask selects into the target: 1, or 0
// when a block cannot be locked or the three are not uncompressed 24-bit
// DIBs of the target's size (nothing is written then).
std::int32_t AnnotateDib(HGLOBAL target, HGLOBAL picture, HGLOBAL mask);

// Burns the capture into the image's first plane through the mask: each
// selected pixel gets G = (byte 0 + byte 1 + byte 2) / 3 as the pixel type
// takes it (binary: G >= 128; 8-bit: G; 12-bit: G x 16; 16-bit: G x 257;
// float: G x map range / 255; other types nothing). The picture's top row
// meets the plane's first; only pixels inside both are burned. A mask of
// another depth than 24 bits burns nothing. False when the capture is no
// 24-bit DIB, or the mask is a 24-bit DIB of another size or not a DIB.
bool BurnCapture(MM_IMAGE_HANDLE image, HGLOBAL capture, HGLOBAL mask);

// A new MM_8_BIT_GREY image of a 24-bit colour image: the source's
// resolution, units and header, a rebuilt map and a grey LUT; each pixel
// 0.11 x blue + 0.59 x green + 0.30 x red, truncated. 0 on failure.
MM_IMAGE_HANDLE GreyCopy(MM_IMAGE_HANDLE colour);

// Gives `to` the x and y resolution and units of `from`.
void CopyPlaneCalibration(MM_IMAGE_HANDLE to, MM_IMAGE_HANDLE from);

} // namespace rasterkit

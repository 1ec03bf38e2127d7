/*
 * Passes the pixel format and value range unchanged to the shared plane base.
 */
#include "family/qimage.h"

namespace quotient {

TImage::TImage(MM_IMAGE_HANDLE theImage, int Bytes, int Bits, ImageType newType, double MinVal,
               double MaxVal)
    : TPixelPlane(theImage, Bytes, Bits, newType, MinVal, MaxVal) {}

} // namespace quotient

// CreatePolymorphicImage: quotient's object for the image's pixel type
// (8-bit binary, 8-bit grey, 12-bit, 16-bit, 24-bit colour, 32-bit float),
// standing on plane 0; null for any other type. Throws FamilyError when
// plane 0 cannot be locked.
#pragma once

#include "family/qimage.h"

#include <memory>

namespace quotient {

std::unique_ptr<TImage> CreatePolymorphicImage(MM_IMAGE_HANDLE image);

} // namespace quotient

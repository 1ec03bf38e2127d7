// CreatePolymorphicImage: the object of the pixel class that matches the
// image's pixel type (8-bit binary, 8-bit grey, 12-bit, 16-bit, 24-bit
// colour or 32-bit float), or null for any other type or when memory runs
// out. A plane that cannot be locked throws FamilyError.
#pragma once

#include "pixelfamily/derived.h"

#include <memory>

namespace pixelfamily {

std::unique_ptr<TImage> CreatePolymorphicImage(MM_IMAGE_HANDLE image);

} // namespace pixelfamily

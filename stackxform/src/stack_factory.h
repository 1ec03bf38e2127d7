// CreatePolymorphicImage: the Derived object of stackxform's pixel class
// for an image's pixel type (8-bit binary, 8-bit grey, 12-bit, 16-bit,
// 24-bit colour or 32-bit float); null for any other type, for a handle
// that is no image, or when memory runs out. A plane that cannot be locked
// throws FamilyError.
#pragma once

#include "stack_image.h"

#include <memory>

namespace stackxform {

std::unique_ptr<TImage> CreatePolymorphicImage(MM_IMAGE_HANDLE image);

} // namespace stackxform

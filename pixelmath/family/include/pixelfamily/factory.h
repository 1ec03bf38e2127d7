// CreatePolymorphicImage: the object of the pixel class that matches the
// image's pixel type (8-bit binary, 8-bit grey, 12-bit, 16-bit, 24-bit
// colour or 32-bit float), or null for any other type or when memory runs
// out. A plane that cannot be locked throws FamilyError.
#pragma once

#include "pixelfamily/derived.h"

#include "pixel/type_sets.h"

#include <memory>

namespace pixelfamily {

std::unique_ptr<TImage> CreatePolymorphicImage(MM_IMAGE_HANDLE image);
// The object of an image just created that an operation computes, each
// plane visited once: its planes are filled in scratch memory and reach the
// store when released (FamilyPlane::NewLeavesScope). `whole`: every plane
// written has all its pixels written.
std::unique_ptr<TImage> CreateNewImageObject(MM_IMAGE_HANDLE image, bool whole);

// Whether CreatePolymorphicImage has a pixel class for the type: the six
// types the drivers work on.
constexpr bool IsPolymorphicType(int type) {
    return pixel::kToolTypes.contains(type);
}

} // namespace pixelfamily

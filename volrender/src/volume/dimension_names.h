// The names of an image's dimensions, compared without case as the viewers
// match "z", "wave", "wavelength" and "xy".
#pragma once

#include <string>

#include "imagestore/imagestore.h"

namespace volrender {

std::string DimensionName(MM_IMAGE_HANDLE image, int dimension);
bool SameNameNoCase(const std::string& a, const char* b);

} // namespace volrender

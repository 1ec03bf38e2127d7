// The save services' forms that take an image of the store: the type name
// with the image's display bit states and the description file.
#pragma once

#include "description_file.h"

#include "imagestore/imagestore.h"

#include <ctime>

namespace imgio {

// The pixel type's display name; 12 and 16-bit grey named by the image's
// 10, 11 or 14-bit state.
const char* ImageTypeName(int32_t type, MM_IMAGE_HANDLE image);

// What the description file says of the image at the given time.
Description describeImage(MM_IMAGE_HANDLE image, const std::tm& when);

// The description file beside a saved file: 1 written; 0 when the image
// handle is not valid or the file cannot be created.
int32_t WriteTextHeader(const char* path, MM_IMAGE_HANDLE image);

} // namespace imgio

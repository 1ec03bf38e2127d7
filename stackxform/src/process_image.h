// The ND entry: parses the operation and mode texts, makes the source's
// pixel object, runs the operation and turns every failure into 0 with
// nothing left behind (ND_ProcessImage's whole work; see stackxform.h).
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>

namespace stackxform {

MM_IMAGE_HANDLE ProcessImage(MM_IMAGE_HANDLE image, std::int32_t dimension, char* operation,
                             std::int32_t range, const char* mode);

} // namespace stackxform

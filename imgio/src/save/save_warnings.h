// The questions the save road asks before a format loses planes: the text
// of the "Save Image" box for an image's dimensions and a save type.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>
#include <string>

namespace imgio {

struct SaveDimensions {
    std::string names[10];
    uint32_t sizes[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

SaveDimensions saveDimensionsOf(MM_IMAGE_HANDLE image);

// The first of dimensions 2..9 whose name starts with the prefix (ASCII
// case-insensitive); -1 when none.
int dimensionByPrefix(const SaveDimensions& dims, const char* prefix);

// The warning for this save type, or an empty text when the format keeps
// every plane the image has.
std::string sliceLossText(const SaveDimensions& dims, int32_t saveType);

} // namespace imgio

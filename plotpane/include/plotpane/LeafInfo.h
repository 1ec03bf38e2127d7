// One plane the on-line chart received during an acquisition: the image,
// the leaf block the store gave for the position, and the position.
#pragma once

#include "imagestore/images.h"

struct TLeafInfo {
    MM_IMAGE_HANDLE ImageHandle = 0;
    MM_HANDLE LeafHandle = 0;
    MM_VECTOR LeafPosition{};
};

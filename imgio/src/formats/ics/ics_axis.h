// Physical coordinates along an image's dimensions, as the ICS writer
// puts them in the header.
#pragma once

#include "imagestore/imagestore.h"

namespace imgio {

// index x resolution + origin of the dimension, where for dimensions 2 and
// up the index is the stamp's position of the plane at that index (0 along
// every other dimension) when the plane has a stamp.
double IcsAxisCoordinate(MM_IMAGE_HANDLE image, int dimension, int index);

} // namespace imgio

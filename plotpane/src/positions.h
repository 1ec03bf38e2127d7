// Stepping a view's plane position along one dimension of its image.
#pragma once

#include "imagestore/images.h"

namespace plotpane {

enum class Step { Start, Previous, Next, End };

// The position moved along `dimension` (0..9): Start to 0, Previous down
// by one while above 0, Next up by one and End to the last plane, both
// stopping at the dimension's last plane (size - 1).
MM_VECTOR SteppedPosition(MM_VECTOR position, MM_IMAGE_HANDLE image, long dimension, Step step);

} // namespace plotpane

// The plane of an image named by one plane index: dimensions 2 to 8 share
// the index, dimension 2 varying fastest; dimensions of size 1 take no
// share, and dimension 9 takes none at all.
#pragma once

#include <optional>

#include "imagestore/imagestore.h"

namespace liveops {

// The position of plane `index` (entries 0, 1 and 9 are 0), or none when
// the index names no plane (a negative index, or one left over after
// dimension 8).
std::optional<MM_VECTOR> PlanePosition(MM_IMAGE_HANDLE image, int32_t index);

// The leaf of plane `index`, 0 when there is none.
MM_HANDLE GetPlaneLeaf(MM_IMAGE_HANDLE image, int32_t index);

// The position of plane `index` when its leaf exists.
std::optional<MM_VECTOR> FindPlane(MM_IMAGE_HANDLE image, int32_t index);

} // namespace liveops

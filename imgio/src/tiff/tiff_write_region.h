// A region of an image into one multi-directory file: WriteNDTIF (its
// dimensions compacted, the comment's LUT sections renumbered) and the
// parts of split saves (from leaves, or from display bitmaps).
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>
#include <string>

namespace imgio {

enum class RegionFileKind {
    WholeRegion, // WriteNDTIF: compaction and comment renumbering
    SplitPart,   // split saves of types 7 and 8
    SplitPart824 // split saves of type 14: display bitmaps, own MMExtra
};

int32_t writeRegionFile(RegionFileKind kind, const std::string& path, MM_IMAGE_HANDLE image,
                        const MM_NDROI& region, int32_t lutDim);

// The order in which WriteNDTIF stores the region's dimensions: dims[d] is
// the source dimension at d (2..9), extents the extents in that order.
struct CompactedDims {
    int dims[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint32_t extents[10] = {};
    bool moved = false;
};
// A dimension of extent 1 followed by a longer one exchange places, below
// the highest dimension with two entries or more, until nothing moves.
CompactedDims compactDimensions(const uint32_t extents[10]);

} // namespace imgio

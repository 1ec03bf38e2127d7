// Rendered frames stored as new images of the store: a snapshot is one
// frame, an animation one frame per time plane. The image belongs to the
// host once it is offered; the viewer never deletes it.
#pragma once

#include <cstdint>

#include "viewer3d/viewer3d.h"

namespace volrender {

struct ResultImage {
    MM_IMAGE_HANDLE image = 0; // the newest snapshot or animation, 0 before the first
    std::int32_t framesDone = 0;
    std::int32_t planes = 0; // time planes of the image
};

// The result's channel dimension (0 for none: the source's, or 3 for a split
// 24-bit image without one) and its time dimension (3 when the channels are
// in 2, else 2).
struct ResultDimensions {
    int channel = 0;
    int time = 2;
};
ResultDimensions ResultDimensionsOf(const Viewer3D& v);

// A split 24-bit image of several channels gives three 8-bit planes per
// frame that do not map onto its channels: it is not stored.
bool SnapshotRefused(const Viewer3D& v);
inline constexpr const char* kSnapshotRefusedText =
    "A colour image of several channels cannot be stored split into 8-bit channels. Turn off "
    "\"Split 24-bit into 3x8-bit\" to store it.";

enum SnapResult : int { kSnapMade = 0, kSnapFailed = 1 };
// A new image of outputWidth x outputHeight with `frames` time planes,
// named after the source (" 3D View" for one frame, " Animation" for
// more), its header, LUT, map, comment and dimension names taken over from
// the source. 1 when frames is not positive or the image cannot be made
// (result.image is then 0).
int SnapView(const Viewer3D& v, std::int32_t frames, ResultImage& result);

// The result frame into time plane framesDone, one leaf per channel with
// its stamp; the counter advances even when a leaf cannot be written, and a
// frame beyond the last plane is not stored. 1 without a result image.
int CopyFrameToResult(const Viewer3D& v, ResultImage& result);

} // namespace volrender

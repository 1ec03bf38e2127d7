// The frames of a Micro Voxel file as the writers store them: a plane's
// display bytes, as ConvertSliceTo8Bit gives them, with the rows turned
// bottom-up. Made straight into the caller's frame from the locked leaf,
// with the display table taken once per file rather than once per plane.
#pragma once

#include "imagestore/imagestore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imgio {

// The planes a file holds: from `start`, `count` entries along `dim` (a
// single plane when dim is -1).
struct MvxFrameRun {
    MM_VECTOR start{};
    int32_t dim = -1;
    uint32_t count = 1;

    // The position of frame k.
    MM_VECTOR position(uint32_t k) const;
};

class MvxFrameMaker {
public:
    // The image's display table (made when the image has none), padded so
    // that every sample of the pixel type indexes it, and whether it is a
    // shift or scale map (display::PaddedMap). The image must be of
    // a type the writers take: 8-bit binary or grey, 12- or 16-bit grey.
    explicit MvxFrameMaker(MM_IMAGE_HANDLE image);

    MM_IMAGE_HANDLE image() const { return image_; }
    size_t width() const { return width_; }
    size_t height() const { return height_; }
    size_t frameBytes() const { return width_ * height_; }
    // The bytes of a plane's leaf.
    uint64_t planeBytes() const { return uint64_t{width_} * height_ * leafBytes_; }
    // Rows [first, end) of the plane (a locked leaf of planeBytes()) into
    // their bottom-up places in the frame; zero rows when the plane is null
    // or the image has no display table. Safe on several threads at once.
    void makeRows(const uint8_t* plane, size_t first, size_t end, uint8_t* frame) const;

private:
    MM_IMAGE_HANDLE image_;
    int32_t type_;
    size_t width_, height_;
    uint32_t leafBytes_;
    uint16_t mask_;
    std::vector<uint8_t> table_;
    // The table's shift or scale when it follows one (a default map), so
    // that word samples are worked out rather than looked up: the same
    // bytes for far fewer loads.
    int shift_ = -1;
    uint16_t scale_ = 0;
};

} // namespace imgio

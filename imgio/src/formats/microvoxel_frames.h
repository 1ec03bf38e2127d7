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

class MvxFrameMaker {
public:
    // The image's display table (made when the image has none), padded so
    // that every sample of the pixel type indexes it. The image must be of
    // a type the writers take: 8-bit binary or grey, 12- or 16-bit grey.
    explicit MvxFrameMaker(MM_IMAGE_HANDLE image);

    size_t frameBytes() const { return width_ * height_; }
    // The plane at `at` into `frame` (frameBytes() bytes); zero where the
    // image has no leaf there or no display table.
    void make(const MM_VECTOR& at, uint8_t* frame) const;

private:
    MM_IMAGE_HANDLE image_;
    int32_t type_;
    size_t width_, height_;
    uint32_t leafBytes_;
    uint16_t mask_;
    std::vector<uint8_t> table_;
};

} // namespace imgio

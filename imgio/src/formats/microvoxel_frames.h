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
    // The planes at `count` positions into as many frames one after the
    // other (frameBytes() bytes each), zero where the image has no leaf or
    // no display table; the rows of all of them shared out over the
    // row-band threads. Height times count must stay below 2^32.
    void makeFrames(const MM_VECTOR* at, size_t count, uint8_t* frames) const;

private:
    void mapRows(const uint8_t* plane, size_t first, size_t end, uint8_t* frame) const;

    MM_IMAGE_HANDLE image_;
    int32_t type_;
    size_t width_, height_;
    uint32_t leafBytes_;
    uint16_t mask_;
    std::vector<uint8_t> table_;
};

} // namespace imgio

// What the colour merges read from a grey source plane: its display levels
// through the image's display map (TMapImageIter, over 0 .. the type's
// maximum, or the image's map minimum .. maximum for float), or for
// mergeRGB's 8-bit sources the pixels themselves.
#pragma once

#include <optional>

#include "arithmetic_pass.h"
#include "pixel_access.h"

namespace liveops {

// The range a source of type T is mapped over.
template <ImageType T> struct MapRange {
    using Pixel = pixel::PixelOf<T>;
    Pixel minimum, maximum;
    explicit MapRange(MM_IMAGE_HANDLE image) {
        if constexpr (std::is_floating_point_v<Pixel>) {
            minimum = Pixel(MM_GetMapMin(image));
            maximum = Pixel(MM_GetMapMax(image));
        } else {
            minimum = 0;
            maximum = Pixel(pixel::PixelMaximum(T));
        }
    }
};

// One channel of a merge: nothing (a channel without an image reads 0), the
// raw 8-bit pixels, or display levels.
template <ImageType T> class LevelSource {
public:
    using Pixel = pixel::PixelOf<T>;

    // The display levels of the plane at `position` from pixel `first`, or
    // with `raw` (8-bit only) the pixels; without a position, nothing.
    LevelSource(MM_IMAGE_HANDLE image, const std::optional<MM_VECTOR>& position, std::size_t first,
                bool raw) {
        if (!position)
            return;
        const MapRange<T> range(image);
        if constexpr (sizeof(Pixel) == 1) {
            if (raw) {
                raw_.emplace(image, *position, first, range.minimum, range.maximum);
                return;
            }
        }
        mapped_.emplace(image, *position, first, range.minimum, range.maximum, MM_GetMap(image));
    }

    uint8_t operator*() const {
        if (raw_)
            return uint8_t(**raw_);
        return mapped_ ? **mapped_ : 0;
    }
    // The level of the pixel less a background.
    uint8_t level(double background) const { return mapped_ ? mapped_->level(background) : 0; }
    void skip(std::size_t pixels) {
        if (raw_)
            raw_->skip(pixels);
        if (mapped_)
            mapped_->skip(pixels);
    }

private:
    std::optional<TImageIter<T>> raw_;
    std::optional<TMapImageIter<T>> mapped_;
};

} // namespace liveops

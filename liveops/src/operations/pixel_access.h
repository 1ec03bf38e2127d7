// The pixel access of the operations: an iterator over one locked plane
// (a thin layer over pixel::PlaneView) with the range its operation gives
// it, and a source iterator that yields display levels through the image's
// display map. Failures raise ClassLibraryError with the class library's
// texts, which the members report as error information.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "leaffill/leaf_fill.h"
#include "pixel/float_rules.h"
#include "pixel/plane_view.h"

namespace liveops {

// One 24-bit colour pixel of the store: blue, green, red.
using CRgbTriple = pixel::Bgr24;

// The class library's exception: its text becomes the error description.
class ClassLibraryError : public std::runtime_error {
public:
    explicit ClassLibraryError(const char* text) : std::runtime_error(text) {}
};

inline constexpr char kFailedToLock[] = "Failed to lock handle";
inline constexpr char kInvalidDereference[] = "Invalid handle dereference";

// A plane of an image of pixel type T, locked while the iterator lives, at
// the pixel `first` (counted in pixels from the start of the plane), with
// the minimum and maximum of its operation's range. A ReadWrite iterator
// stores the plane back when it goes.
template <ImageType T, pixel::PlaneAccess A = pixel::PlaneAccess::ReadOnly> class TImageIter {
public:
    using Pixel = pixel::PixelOf<T>;
    using Value = std::conditional_t<A == pixel::PlaneAccess::ReadOnly, const Pixel, Pixel>;

    TImageIter(MM_IMAGE_HANDLE image, const MM_VECTOR& position, std::size_t first, Pixel minimum,
               Pixel maximum)
        : plane_(Open(image, position)), minimum_(minimum), maximum_(maximum) {
        if constexpr (A == pixel::PlaneAccess::ReadOnly)
            at_ = plane_.row(0) + first;
        else
            at_ = plane_.writableRow(0) + first;
    }

    Value& operator*() const { return *at_; }
    TImageIter& operator++() {
        ++at_;
        return *this;
    }
    void skip(std::size_t pixels) { at_ += pixels; }
    // The pixels from the current one on, for a pass over a run of a row.
    Value* here() const { return at_; }
    Pixel minimum() const { return minimum_; }
    Pixel maximum() const { return maximum_; }

private:
    static pixel::PlaneView<T> Open(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
        try {
            return pixel::PlaneView<T>(image, position, A);
        } catch (const pixel::PlaneError&) {
            throw ClassLibraryError(kFailedToLock);
        }
    }

    pixel::PlaneView<T> plane_;
    Value* at_ = nullptr;
    Pixel minimum_;
    Pixel maximum_;
};

// The target plane of a pass, at the pixel `first`. The plane of a work
// image the call has just made is filled in scratch memory, zero where the
// pass writes nothing, and stored whole by finish(): filling the store's
// fresh view in place would fault in its pages one by one. A caller's
// target is written in place, since its pixels outside the region stay.
template <ImageType T> class TargetIter {
public:
    using Pixel = pixel::PixelOf<T>;

    TargetIter(MM_IMAGE_HANDLE image, const MM_VECTOR& position, std::size_t first, bool fresh) {
        if (fresh) {
            const std::size_t bytes =
                std::size_t(MM_GetWidth(image)) * MM_GetHeight(image) * sizeof(Pixel);
            fill_.emplace(image, position, bytes, leaffill::LeafFill::Cover::Partial);
            if (fill_->data() != nullptr) {
                at_ = reinterpret_cast<Pixel*>(fill_->data()) + first;
                return;
            }
            fill_.reset();
        }
        try {
            plane_.emplace(image, position, pixel::PlaneAccess::ReadWrite);
        } catch (const pixel::PlaneError&) {
            throw ClassLibraryError(kFailedToLock);
        }
        if (fresh)
            std::memset(plane_->writableRow(0), 0, plane_->rowBytes() * plane_->height());
        at_ = plane_->writableRow(0) + first;
    }

    Pixel* here() const { return at_; }
    void skip(std::size_t pixels) { at_ += pixels; }
    // Stores the plane filled in scratch; throws ClassLibraryError when the
    // store does not take it.
    void finish() {
        if (fill_ && !fill_->commit())
            throw ClassLibraryError(kFailedToLock);
        fill_.reset();
    }

private:
    std::optional<leaffill::LeafFill> fill_;
    std::optional<pixel::PlaneView<T>> plane_;
    Pixel* at_ = nullptr;
};

// A read-only source of a grey type T whose pixels are turned into 8-bit
// display levels through a display map block (the image's MM_GetMap):
// integer pixels index the map directly, up to the iterator's maximum;
// float pixels are spread over 0 .. 65535 between the minimum and the
// maximum. An index past the block's last entry reads the last entry (a
// 12-bit image holding 10-bit data has a 1024-entry map), and a NaN pixel
// reads entry 0.
template <ImageType T> class TMapImageIter {
public:
    using Pixel = pixel::PixelOf<T>;
    static_assert(std::is_arithmetic_v<Pixel>, "display levels of grey pixels only");

    TMapImageIter(MM_IMAGE_HANDLE image, const MM_VECTOR& position, std::size_t first,
                  Pixel minimum, Pixel maximum, MM_HANDLE map)
        : source_(image, position, first, minimum, maximum), map_(map, 1),
          floatScale_(pixel::kDividedRangeFloatRule, double(minimum), double(maximum)) {
        if (map != 0 && !map_)
            throw ClassLibraryError(kFailedToLock);
    }

    // The display level of the current pixel.
    std::uint8_t operator*() const { return Level(Index(double(*source_))); }
    // The display level of the current pixel less a background value.
    std::uint8_t level(double background) const {
        return Level(Index(double(*source_) - background));
    }
    TMapImageIter& operator++() {
        ++source_;
        return *this;
    }
    void skip(std::size_t pixels) { source_.skip(pixels); }

private:
    std::uint32_t Index(double value) const {
        if constexpr (std::is_floating_point_v<Pixel>) {
            return floatScale_.Index(value);
        } else {
            const double top = double(source_.maximum());
            if (!(value > 0.0))
                return 0;
            return std::uint32_t(std::min(value, top));
        }
    }
    std::uint8_t Level(std::uint32_t index) const {
        if (!map_)
            throw ClassLibraryError(kInvalidDereference);
        const std::size_t last = map_.size() - 1;
        return map_.as<const std::uint8_t>()[std::min<std::size_t>(index, last)];
    }

    TImageIter<T> source_;
    pixel::StoreLock map_;
    // Float pixels only: the map range the iterator was made with.
    pixel::FloatScale floatScale_;
};

} // namespace liveops

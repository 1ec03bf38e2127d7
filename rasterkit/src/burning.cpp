/*
 * Puts picture pixels through a mask into a DIB or into an image's first plane, and copies
 * calibration between images. Both mask paths lock their blocks and check the sizes before the
 * first write, then ask MaskSelects about each pixel. AnnotateDib copies the three bytes as they
 * are; BurnCapture picks the pixel type at run time and lets BurnRows average the bytes and
 * BurnLevel scale the result.
 */
#include "burning.h"

#include <algorithm>
#include <cstring>

#include "dib_blocks.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"

namespace rasterkit {

std::int32_t AnnotateDib(HGLOBAL target, HGLOBAL picture, HGLOBAL mask) {
    const LockedBlock to(target), from(picture), through(mask);
    if (!to || !from || !through)
        return 0;
    const auto t = ReadDib24(to), p = ReadDib24(from), m = ReadDib24(through);
    // Equal sizes let one x and y index all three blocks; the strides are still taken from each
    // block.
    if (!t || !p || !m || p->width != t->width || p->height != t->height || m->width != t->width ||
        m->height != t->height)
        return 0;
    for (std::int32_t y = 0; y < t->height; ++y) {
        std::uint8_t* out = t->bits + std::size_t(y) * t->stride;
        const std::uint8_t* in = p->bits + std::size_t(y) * p->stride;
        const std::uint8_t* sel = m->bits + std::size_t(y) * m->stride;
        for (std::size_t x = 0; x < std::size_t(t->width); ++x) {
            if (MaskSelects(sel + 3 * x))
                std::memcpy(out + 3 * x, in + 3 * x, 3);
        }
    }
    return 1;
}

namespace {

// The level a burned pixel of grey G takes, per pixel type.
template <ImageType T> pixel::PixelOf<T> BurnLevel(int g, double floatRange) {
    // With g from 0 to 255 the integer factors stay in range: 255 gives 4080 for 12 bits and 65535
    // for 16 bits.
    if constexpr (T == MM_8_BIT_BINARY)
        return pixel::PixelOf<T>(g < 128 ? 0 : 1);
    else if constexpr (T == MM_8_BIT_GREY)
        return pixel::PixelOf<T>(g);
    else if constexpr (T == MM_12_BIT_GREY)
        return pixel::PixelOf<T>(g * 16);
    else if constexpr (T == MM_16_BIT_GREY)
        return pixel::PixelOf<T>(g * 257);
    else
        return pixel::PixelOf<T>(g * floatRange / 255.0);
}

// Takes over the lock: the view owns the plane from here on, and the caller must not use its own
// object again.
template <ImageType T>
void BurnRows(pixel::LockedPlane&& locked, const Dib24Rows& capture, const Dib24Rows& mask,
              double floatRange) {
    pixel::PlaneView<T> plane(std::move(locked));
    const std::uint32_t rows = std::min<std::uint32_t>(plane.height(), capture.height);
    const std::uint32_t columns = std::min<std::uint32_t>(plane.width(), capture.width);
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* in = capture.topRow(std::int32_t(y));
        const std::uint8_t* sel = mask.topRow(std::int32_t(y));
        auto* out = plane.writableRow(y);
        for (std::uint32_t x = 0; x < columns; ++x) {
            const std::uint8_t* p = in + 3 * std::size_t(x);
            if (MaskSelects(sel + 3 * std::size_t(x)))
                out[x] = BurnLevel<T>((p[0] + p[1] + p[2]) / 3, floatRange);
        }
    }
}

} // namespace

bool BurnCapture(MM_IMAGE_HANDLE image, HGLOBAL capture, HGLOBAL mask) {
    const LockedBlock picture(capture), through(mask);
    const auto p = ReadDib24(picture);
    // The size test comes before the memcpy, so a block shorter than a header is never read past
    // its end.
    if (!p || !through || through.size() < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER maskHeader;
    std::memcpy(&maskHeader, through.data(), sizeof maskHeader);
    // Decided before ReadDib24, which would turn this harmless case into a failure.
    if (maskHeader.biBitCount != 24)
        return true;
    const auto m = ReadDib24(through);
    if (!m || m->width != p->width || m->height != p->height)
        return false;
    try {
        pixel::LockedPlane plane(image, MM_VECTOR{}, pixel::PlaneAccess::ReadWrite);
        const double low = MM_GetMapMin(image), high = MM_GetMapMax(image);
        // A flat map would make each float level 0; with range 1, G = 255 burns as 1.0.
        const double range = high == low ? 1.0 : high - low;
        bool burnt = false;
        pixel::VisitPixelType(plane.type(), [&](auto tag) {
            constexpr ImageType kType = decltype(tag)::kType;
            // Discarded at compile time for other types, so BurnRows is instantiated for the grey
            // types only.
            if constexpr (pixel::kToolGreyTypes.contains(kType)) {
                BurnRows<kType>(std::move(plane), *p, *m, range);
                // Also records that plane has been moved from, which is why setAccess is called
                // only while this is false.
                burnt = true;
            }
        });
        // Other types keep their pixels: the plane was not written.
        if (!burnt)
            plane.setAccess(pixel::PlaneAccess::ReadOnly);
        return true;
    } catch (const pixel::PlaneError&) {
        return false;
    }
}

void CopyPlaneCalibration(MM_IMAGE_HANDLE to, MM_IMAGE_HANDLE from) {
    for (std::int32_t dim = 0; dim < 2; ++dim) {
        MM_SetResolution(to, dim, MM_GetResolution(from, dim));
        // Cleared for each dimension; when the source reports no units, the target keeps its own.
        char units[64] = {};
        if (MM_GetUnits(from, dim, units))
            MM_SetUnits(to, dim, units);
    }
}

} // namespace rasterkit

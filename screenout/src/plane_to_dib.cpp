/*
 * Converts one image plane into a packed DIB held in global memory. UpdateCurrentDib works out the
 * shape, reuses or replaces the caller's block, fills the colour table, and hands the plane, the
 * padded map and the value range to display::ConvertPlaneRows for the pixels. DibBlock owns the
 * block meanwhile, so an early return frees it and release() alone passes it on.
 */
#include "plane_to_dib.h"

#include <cstring>

#include "channel_maps.h"
#include "display/dib_shape.h"
#include "display/plane_rows.h"
#include "imagestore/imagestore.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"

namespace screenout {

namespace {

// The block being filled: locked while the object lives; freed on every
// failure unless released to the caller.
class DibBlock {
public:
    explicit DibBlock(HGLOBAL handle) : handle_(handle) {}
    ~DibBlock() {
        lock_.unlock();
        if (handle_)
            GlobalFree(handle_);
    }
    DibBlock(const DibBlock&) = delete;
    DibBlock& operator=(const DibBlock&) = delete;

    std::byte* lock() {
        lock_ = platform::GlobalLockGuard(handle_);
        return lock_.bytes();
    }
    void unlockAndFree() {
        lock_.unlock();
        GlobalFree(handle_);
        handle_ = 0;
    }
    void adopt(HGLOBAL handle) { handle_ = handle; }
    HGLOBAL handle() const { return handle_; }
    std::byte* data() const { return lock_.bytes(); }
    std::size_t size() const { return lock_.size(); }
    HGLOBAL release() {
        // Unlocks before giving the handle away, and leaves 0 behind so that the destructor frees
        // nothing.
        lock_.unlock();
        return std::exchange(handle_, 0);
    }

private:
    HGLOBAL handle_;
    platform::GlobalLockGuard lock_;
};

} // namespace

HGLOBAL UpdateCurrentDib(MM_IMAGE_HANDLE image, const MM_VECTOR& position, HGLOBAL dib,
                         unsigned threads) {
    // Tested before DibBlock takes ownership, so that the caller's block survives an image of 0.
    if (image == 0)
        return 0;
    DibBlock block(dib);
    const int type = MM_GetImageType(image);
    const std::uint32_t width = MM_GetWidth(image);
    const std::uint32_t height = MM_GetHeight(image);
    const auto shape = display::DisplayDibShape(type, width, height);
    if (!shape)
        return 0;

    if (block.handle() != 0) {
        const std::byte* old = block.lock();
        if (!platform::PackedDibMatches(old, block.size(), *shape))
            block.unlockAndFree();
    }
    if (block.handle() == 0) {
        block.adopt(platform::NewPackedDib(*shape));
        if (block.handle() == 0 || !block.lock())
            return 0;
    }
    std::byte* bits = block.data() + shape->bitsOffset;
    auto* colours = reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
    MM_LUT lut{};
    // Colour types have no colour table: their masks or pixels begin at this place, so the LUT
    // must not be written there.
    if (!pixel::IsColourType(type) && MM_GetChannelLUT(image, position, lut.Entry))
        std::memcpy(colours, lut.Entry, sizeof lut);

    double mapMin = 0, mapMax = 0;
    MM_GetChannelMapMin(image, position, &mapMin);
    MM_GetChannelMapMax(image, position, &mapMax);

    try {
        const pixel::LockedPlane plane(image, position);
        const auto map = PaddedMap(image, position, type);
        if (!map)
            return 0;
        // Byte grey pixels are stored unmapped, so the map goes into the colour table instead:
        // with map[10] = 200, colour 10 becomes LUT entry 200. The other grey types map their
        // pixels and keep the LUT in its own order.
        if (pixel::kByteGreyTypes.contains(type))
            for (int i = 0; i < 256; ++i)
                colours[i] = lut.Entry[(*map)[std::size_t(i)]];
        display::PlaneRowsJob job;
        job.type = type;
        job.width = width;
        job.height = height;
        job.plane = static_cast<const std::byte*>(plane.bytes());
        job.bits = bits;
        job.stride = std::size_t(shape->stride);
        job.map = map->data();
        job.mapMin = mapMin;
        job.mapMax = mapMax;
        display::ConvertPlaneRows(job, threads);
    } catch (const pixel::PlaneError&) {
        return 0;
    }
    return block.release();
}

} // namespace screenout

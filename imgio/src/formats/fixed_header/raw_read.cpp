// The raw reader's core: the layout record, the pixel types and the read.
#include "camera_file_io.h"
#include "raw_file.h"
#include "read_bound.h"

#include "imgio/imgio.h"
#include "pixel/plane_view.h"

namespace imgio::raw {

RawLayout& rawLayout() {
    static RawLayout layout;
    return layout;
}

std::optional<RawPixelType> rawPixelType(int32_t bitsPerPixel) {
    if (bitsPerPixel < 1 || bitsPerPixel > 24)
        return std::nullopt;
    if (bitsPerPixel <= 8)
        return RawPixelType{MM_8_BIT_GREY, 1, 256};
    if (bitsPerPixel <= 12)
        return RawPixelType{MM_12_BIT_GREY, 2, 256};
    if (bitsPerPixel <= 16)
        return RawPixelType{MM_16_BIT_GREY, 2, 256};
    return RawPixelType{MM_24_BIT_COLOUR, 3, 0};
}

uint64_t rawExpectedSize(int32_t bitsPerPixel, uint32_t width, uint32_t height,
                         uint32_t headerLength, uint32_t tailLength) {
    const uint64_t bytes = bitsPerPixel > 0 ? (static_cast<uint64_t>(bitsPerPixel) + 7) / 8 : 0;
    // At most 2^32 x 2^32 x 2^29: the product of three 32-bit values whose
    // first is small stays inside 128 bits; held at the top of 64.
    const unsigned __int128 total =
        static_cast<unsigned __int128>(bytes) * width * height + headerLength + tailLength;
    return total > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(total);
}

void readRawPixels(TifIo& io, const RawLayout& layout, const RawPixelType& type, uint8_t* dst) {
    const uint64_t bytes = uint64_t{layout.width} * layout.height * type.storedBytes;
    camera::readOrZero(io, layout.headerLength, dst, static_cast<size_t>(bytes));
    if (layout.swap)
        SwapPixelBytes(dst, static_cast<uint32_t>(bytes), static_cast<int32_t>(type.storedBytes));
}

MM_IMAGE_HANDLE readRawWithLayout(const char* path, const RawLayout& layout) {
    const std::optional<RawPixelType> type = rawPixelType(layout.bitsPerPixel);
    if (!type || layout.width == 0 || layout.height == 0)
        return 0;
    const std::unique_ptr<TifIo> io = openFileForReading(path);
    if (!io ||
        !plainDataFits(io->size(), layout.headerLength, uint64_t{layout.width} * type->storedBytes))
        return 0;
    OwnedImage image(MM_CreateImage(layout.width, layout.height, type->type, type->colours));
    if (!image.get())
        return 0;
    MM_CopyDefHeader(image.get());
    MM_SetName(image.get(), path);
    if (type->colours == 256) {
        // The default LUT goes to the image; the ramp replaces entries 1..255
        // of the LUT read before, whose entry 0 stays.
        RGBQUAD before[256];
        MM_GetLUT(image.get(), before);
        MM_CopyDefLUT(image.get());
        for (int i = 1; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            before[i] = {v, v, v, 0};
        }
        MM_SetLUT(image.get(), before);
    }
    {
        pixel::LockedPlane plane(image.get(), MM_VECTOR{}, pixel::PlaneAccess::ReadWrite);
        readRawPixels(*io, layout, *type, reinterpret_cast<uint8_t*>(plane.bytes()));
    }
    return image.release();
}

} // namespace imgio::raw

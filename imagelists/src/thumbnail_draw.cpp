// ID_SetThumbNail and ID_UpdateThumbNailImage.
#include <array>
#include <cstring>
#include <exception>

#include "imagelists/imagelists.h"
#include "imagestore/imagestore.h"
#include "thumbnail.h"

namespace {

using namespace imagelists;

// Fills a locked drawing block's pixels (and, for 8 bits, its colours) for
// the image; 0 stands for no image.
void FillBlock(std::uint8_t* block, bool colour, MM_IMAGE_HANDLE image) {
    const std::size_t pixelBytes = colour ? kColourThumbBytes : kGreyThumbBytes;
    // The pixels start at byte 40 in a colour block and at byte 1064 in a grey one, after the 256
    // colours.
    std::uint8_t* pixels = block + (colour ? 40 : 40 + 256 * 4);
    if (!colour) {
        RGBQUAD* colours = reinterpret_cast<RGBQUAD*>(block + 40);
        // Every byte of the table becomes 128, so each of the 256 levels draws as the same mid
        // grey, whatever the pixels hold.
        if (image == 0 || MM_GetLUT(image, colours) == nullptr)
            std::memset(colours, 128, 256 * sizeof(RGBQUAD));
    }
    if (image == 0) {
        std::memset(pixels, 0, pixelBytes);
        return;
    }
    // The store writes as many bytes as it keeps, whatever the type asks
    // for: read into a scratch of the largest thumbnail, then copy.
    std::array<std::uint8_t, kColourThumbBytes> scratch{};
    if (MM_ReadThumbNail(image, scratch.data()) == nullptr) {
        // The image has no thumbnail yet, so one is made from the plane at position zero. The
        // result is not checked because the second read decides.
        MakeThumbnail(image, MM_VECTOR{});
        // Removes whatever the failed read may have left in the scratch.
        scratch.fill(0);
        if (MM_ReadThumbNail(image, scratch.data()) == nullptr) {
            std::memset(pixels, 0, pixelBytes);
            return;
        }
    }
    std::memcpy(pixels, scratch.data(), pixelBytes);
}

} // namespace

extern "C" {

IMAGELISTS_EXPORT int32_t ID_SetThumbNail(uint32_t image, MM_VECTOR position) {
    // Exceptions stop here and become 0, as they must not cross the C interface.
    try {
        return MakeThumbnail(image, position) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

IMAGELISTS_EXPORT int32_t ID_UpdateThumbNailImage(HWND, DRAWITEMSTRUCT* item, uint32_t image,
                                                  HGLOBAL dib8, HGLOBAL dib24) {
    try {
        if (item == nullptr || dib8 == 0 || dib24 == 0)
            return 0;
        // A handle that is neither an image nor an acquired image is drawn as the grey placeholder
        // instead of being an error.
        if (MM_IsValidImageHandle(image) == 0 && MM_IsValidGrabHandle(image) == 0)
            image = 0;
        const bool colour = image != 0 && pixel::IsColourType(MM_GetImageType(image));
        const HGLOBAL dib = colour ? dib24 : dib8;
        // FillBlock writes up to the full block size, so a smaller block is turned away before it
        // is locked.
        if (GlobalSize(dib) < (colour ? kColourBlockBytes : kGreyBlockBytes))
            return 0;
        auto* block = static_cast<std::uint8_t*>(GlobalLock(dib));
        if (block == nullptr)
            return 0;
        FillBlock(block, colour, image);
        // The header must already be in the block, as NewDrawingBlock leaves it; FillBlock sets
        // only colours and pixels.
        const auto* info = reinterpret_cast<const BITMAPINFO*>(block);
        const std::uint8_t* pixels = block + (colour ? 40 : 40 + 256 * 4);
        // The thumbnail goes to the device context's origin, not to the item's rectangle.
        SetDIBitsToDevice(item->hDC, 0, 0, kThumbSide, kThumbSide, 0, 0, 0, kThumbSide, pixels,
                          info, DIB_RGB_COLORS);
        GlobalUnlock(dib);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

} // extern "C"

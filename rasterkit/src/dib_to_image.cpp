/*
 * Turns 24-bit DIBs into new store images. Both entry points pass a locked block through
 * ReadDib24, create the target image, then let WriteRows copy the pixels and turn the bottom-up
 * rows over; Bit8ToBit24 first has Create24Dib render its source into a temporary DIB. A failed
 * copy deletes the new image, so a caller receives either a finished image or 0.
 */
#include "dib_to_image.h"

#include <cstring>

#include "dib_blocks.h"
#include "pixel/plane_view.h"
#include "render24.h"

namespace rasterkit {

namespace {

// Copies the picture's rows, the top one into the plane's first row: whole
// pixels for colour, the green byte for grey. False when the plane cannot
// be written or has another size.
bool WriteRows(const Dib24Rows& dib, MM_IMAGE_HANDLE image, bool colour) {
    try {
        pixel::LockedPlane plane(image, MM_VECTOR{}, pixel::PlaneAccess::ReadWrite);
        // This test bounds the loops below: they take their limits from the DIB, so a smaller
        // plane would be overrun.
        if (plane.width() != std::uint32_t(dib.width) ||
            plane.height() != std::uint32_t(dib.height))
            return false;
        for (std::int32_t y = 0; y < dib.height; ++y) {
            const std::uint8_t* in = dib.topRow(y);
            auto* out = reinterpret_cast<std::uint8_t*>(plane.bytes() + y * plane.rowBytes());
            if (colour) {
                // DIB and plane both hold three bytes per pixel in blue, green, red order, so a
                // row copies unchanged; the count leaves out the DIB's padding, taking 9 of 12
                // bytes for width 3.
                std::memcpy(out, in, 3 * std::size_t(dib.width));
            } else {
                for (std::int32_t x = 0; x < dib.width; ++x)
                    out[x] = in[3 * std::size_t(x) + 1];
            }
        }
        return true;
    } catch (const pixel::PlaneError&) {
        return false;
    }
}

void SetGreyLut(MM_IMAGE_HANDLE image) {
    MM_LUT grey{};
    for (int i = 0; i < 256; ++i)
        grey.Entry[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    MM_SetLUT(image, grey.Entry);
}

} // namespace

MM_IMAGE_HANDLE DibToImage(HGLOBAL dib, int mode) {
    if (dib == 0)
        return 0;
    // The lock must last until the rows are copied, because rows->bits points into it.
    const LockedBlock block(dib);
    // The header is read, never rewritten: the bitmap stays the caller's.
    const auto rows = ReadDib24(block);
    if (!rows)
        return 0;
    BITMAPINFOHEADER header;
    std::memcpy(&header, block.data(), sizeof header);
    const bool colour = mode == 1;
    const std::uint64_t needed =
        platform::PackedDibStride(std::uint64_t(rows->width), colour ? 24 : 8) *
        std::uint64_t(rows->height);
    if (header.biSizeImage != 0 && header.biSizeImage < needed)
        return 0;
    const MM_IMAGE_HANDLE image =
        MM_CreateImage(std::uint32_t(rows->width), std::uint32_t(rows->height),
                       colour ? MM_24_BIT_COLOUR : MM_8_BIT_GREY, colour ? 0 : 256);
    if (image == 0)
        return 0;
    MM_CopyDefHeader(image);
    MM_SetName(image, "Grabbed");
    if (!colour)
        SetGreyLut(image);
    if (!WriteRows(*rows, image, colour)) {
        MM_DeleteImage(image);
        return 0;
    }
    return image;
}

MM_IMAGE_HANDLE Bit8ToBit24(MM_IMAGE_HANDLE image) {
    if (image == 0 || MM_IsValidImageHandle(image) == 0)
        return 0;
    const HGLOBAL shown = Create24Dib(image);
    if (shown == 0)
        return 0;
    const MM_IMAGE_HANDLE colour =
        MM_CreateImage(MM_GetWidth(image), MM_GetHeight(image), MM_24_BIT_COLOUR, 0);
    bool written = false;
    if (colour != 0) {
        MM_CopyDefHeader(colour);
        // The inner scope ends the lock before GlobalFree releases the block.
        const LockedBlock block(shown);
        const auto rows = ReadDib24(block);
        written = rows && WriteRows(*rows, colour, true);
    }
    GlobalFree(shown);
    // With colour 0 there is nothing to delete, and the last return gives that 0.
    if (!written && colour != 0) {
        MM_DeleteImage(colour);
        return 0;
    }
    return colour;
}

} // namespace rasterkit

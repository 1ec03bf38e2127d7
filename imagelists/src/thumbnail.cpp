/*
 * Turns one plane of an image into a small square thumbnail kept by the store, and prepares the
 * blocks such thumbnails are drawn from. MakeThumbnail asks for a DIB of the plane, has
 * SampleThumbnail pick single pixels without averaging, and writes the result back. The rule for
 * choosing rows and columns sits in two functions of its own. Failure travels as an empty vector,
 * false or 0.
 */
#include "thumbnail.h"

#include <cstring>

#include "platform/dib.h"
#include "platform/global_memory.h"
#include "screenout/screenout.h"

namespace imagelists {

// With height 128, thumbnail rows 1, 2 and 63 read stored rows 0, 2 and 124. The product is taken
// in 64 bits so that a large height cannot overflow it.
int SourceRow(int k, int height) {
    // Row 0 and row 1 both take the first stored row: the rule repeats it
    // and never reaches the last rows.
    return k == 0 ? 0 : int((std::int64_t(k) - 1) * height / kThumbSide);
}

// Width 32 gives 0, 0, 1, 1 and so on up to 31, so a narrow image is widened by repeating columns.
int SourceColumn(int j, int width) {
    return int(std::int64_t(j) * width / kThumbSide);
}

std::vector<std::uint8_t> SampleThumbnail(const void* dib, std::size_t size) {
    const auto layout = platform::ReadDibLayout(dib, size);
    if (!layout || layout->compression != BI_RGB ||
        (layout->bitCount != 8 && layout->bitCount != 24))
        return {};
    const int bytesPerPixel = layout->bitCount / 8;
    std::vector<std::uint8_t> out(std::size_t(kThumbSide) * kThumbSide * bytesPerPixel);
    const auto* bits = static_cast<const std::uint8_t*>(dib) + layout->bitsOffset;
    for (int k = 0; k < kThumbSide; ++k) {
        // Rows count from the first stored row.
        const std::uint8_t* row =
            bits + std::uint64_t(SourceRow(k, layout->height)) * layout->stride;
        std::uint8_t* to = out.data() + std::size_t(k) * kThumbSide * bytesPerPixel;
        for (int j = 0; j < kThumbSide; ++j)
            std::memcpy(to + j * bytesPerPixel,
                        row + std::size_t(SourceColumn(j, layout->width)) * bytesPerPixel,
                        std::size_t(bytesPerPixel));
    }
    return out;
}

bool MakeThumbnail(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    if (image == 0)
        return false;
    const HGLOBAL dib = DM_UpdateCurrentDIB(image, position, 0);
    if (dib == 0)
        return false;
    std::vector<std::uint8_t> thumb;
    if (const void* p = GlobalLock(dib)) {
        thumb = SampleThumbnail(p, GlobalSize(dib));
        GlobalUnlock(dib);
    }
    // Freed whether or not the lock worked; the samples are already copied out.
    GlobalFree(dib);
    // The store copies as many bytes as the image's type asks for.
    const std::size_t wanted =
        pixel::IsColourType(MM_GetImageType(image)) ? kColourThumbBytes : kGreyThumbBytes;
    // Refuses an empty result, and one whose depth disagrees with the image's type, before the
    // store could read past the buffer's end.
    if (thumb.size() != wanted)
        return false;
    return MM_WriteThumbNail(image, thumb.data()) == 1;
}

std::uint32_t NewDrawingBlock(bool colour) {
    // GHND zero-fills the block, so fields not set below stay 0, among them biCompression, where 0
    // means BI_RGB.
    const HGLOBAL block = GlobalAlloc(GHND, colour ? kColourBlockBytes : kGreyBlockBytes);
    if (block == 0)
        return 0;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (header == nullptr) {
        GlobalFree(block);
        return 0;
    }
    header->biSize = 40;
    header->biWidth = kThumbSide;
    header->biHeight = kThumbSide;
    header->biPlanes = 1;
    header->biBitCount = colour ? 24 : 8;
    header->biSizeImage = colour ? kColourThumbBytes : kGreyThumbBytes;
    header->biClrUsed = colour ? 0 : 256;
    header->biClrImportant = colour ? 0 : 256;
    GlobalUnlock(block);
    return block;
}

} // namespace imagelists

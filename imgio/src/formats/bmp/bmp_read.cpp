// ReadDIB: a Windows bitmap file into a new image: 1, 4 and 8 bits as 8-bit
// grey with the file's palette as LUT, 24 and 32 bits as 24-bit colour.
#include "bitmap_family_file.h"
#include "dib_layout.h"
#include "file_progress.h"
#include "last_error.h"
#include "progress.h"

#include "imgio/imgio.h"
#include "pixel/plane_view.h"

namespace imgio {
namespace {

// Loads a bitmap file whole into memory and turns it into a new image. dibParse judges headers and
// sizes first, and only a layout without refusal goes on to image creation and dibUnpack. Failures
// are recorded with the path before 0 is returned. An OwnedImage holds the new image until
// release() hands it to the caller, so early returns need no clean-up of their own.
Err dibRefusalError(DibRefusal r) {
    switch (r) {
    case DibRefusal::ShortFileHeader:
        return Err::DibErrorReadingFile;
    case DibRefusal::NotBitmap:
        return Err::DibNotBitmap;
    case DibRefusal::ShortInfoHeader:
        return Err::DibErrorReadingfile;
    case DibRefusal::Compressed:
        return Err::DibRle;
    case DibRefusal::UnsupportedBits:
        return Err::DibUnsupported;
    default:
        return Err::DibCorrupt;
    }
}

MM_IMAGE_HANDLE dibReadFile(const std::string& path) {
    const OwnedFileCount count;
    if (count.firstFile()) {
        ShowProgressText("Reading Bitmap file");
        ShowProgressPercent(2);
    }
    const auto bytes = bitmapFamilyReadFile(path);
    if (!bytes) {
        recordError(Err::DibReadCantOpen, path);
        return 0;
    }
    const DibLayout layout = dibParse(bytes->data(), bytes->size());
    if (layout.refusal != DibRefusal::None) {
        recordError(dibRefusalError(layout.refusal), path);
        return 0;
    }
    OwnedImage image(layout.grey()
                         ? MM_CreateImage(layout.width, layout.height, MM_8_BIT_GREY, 256)
                         : MM_CreateImage(layout.width, layout.height, MM_24_BIT_COLOUR, 0));
    if (!image.get()) {
        recordError(Err::DibReadCreate, path);
        return 0;
    }
    MM_CopyDefHeader(image.get());
    if (layout.grey())
        MM_CopyDefLUT(image.get());
    MM_SetName(image.get(), path.c_str());
    if (!layout.palette.empty()) {
        // The palette may hold fewer than 256 entries. Starting from the image's current LUT keeps
        // the rest: a full 4-bit palette replaces entries 0 to 15 and leaves 16 to 255 as they
        // were.
        RGBQUAD lut[256] = {};
        MM_GetLUT(image.get(), lut);
        for (size_t i = 0; i < layout.palette.size(); ++i)
            lut[i] = layout.palette[i];
        MM_SetLUT(image.get(), lut);
    }
    // dibParse clears readPixels when the pixel offset field is 0 or the "BM" mark is absent; the
    // image then goes out with its size and palette but no pixels from the file.
    if (!layout.readPixels)
        return image.release();
    try {
        pixel::LockedPlane leaf(image.get(), MM_VECTOR{}, pixel::PlaneAccess::ReadWrite);
        NextFileProgress();
        // dibUnpack writes the rows without padding, at 1 or 3 bytes per pixel, and turns
        // bottom-up files over.
        dibUnpack(layout, bytes->data(), reinterpret_cast<uint8_t*>(leaf.bytes()));
    } catch (const pixel::PlaneError&) {
        recordError(Err::DibLock, path);
        return 0;
    }
    if (layout.grey()) {
        // Grey samples are palette indexes, so the range is 0 to 255 even for 1-bit files, whose
        // samples are only 0 and 1.
        MM_SetMapMin(image.get(), 0.0);
        MM_SetMapMax(image.get(), 255.0);
    }
    return image.release();
}

} // namespace
} // namespace imgio

extern "C" IMGIO_API MM_IMAGE_HANDLE ReadDIB(const char* path) {
    const imgio::BusyScope busy;
    // The path is copied outside the try block so that the handler can still name it.
    const std::string p = path ? path : "";
    try {
        // Exceptions end here, since none may leave a function with C linkage; they are reported
        // as a failed creation.
        return imgio::dibReadFile(p);
    } catch (...) {
        imgio::recordError(imgio::Err::DibReadCreate, p);
        return 0;
    }
}

// ReadTGA: a Targa file of any kind into a new 24-bit colour image. Sets
// no last error: a failure gives 0 and nothing else.
#include "bitmap_family_file.h"
#include "file_progress.h"
#include "tga_decode.h"

#include "imgio/imgio.h"
#include "pixel/plane_view.h"

#include <cstring>

namespace imgio {
namespace {

MM_IMAGE_HANDLE tgaReadFile(const std::string& path) {
    const OwnedFileCount count;
    const auto bytes = bitmapFamilyReadFile(path);
    if (!bytes)
        return 0;
    const TgaLayout layout = tgaParse(bytes->data(), bytes->size());
    if (!layout.valid)
        return 0;
    OwnedImage image(MM_CreateImage(layout.imageWidth(), layout.height, MM_24_BIT_COLOUR, 0));
    if (!image.get())
        return 0;
    MM_CopyDefHeader(image.get());
    MM_SetName(image.get(), path.c_str());
    try {
        pixel::LockedPlane leaf(image.get(), MM_VECTOR{}, pixel::PlaneAccess::ReadWrite);
        NextFileProgress();
        std::memset(leaf.bytes(), 0, leaf.rowBytes() * leaf.height());
        tgaDecode(layout, bytes->data(), bytes->size(), reinterpret_cast<uint8_t*>(leaf.bytes()));
    } catch (const pixel::PlaneError&) {
        return 0;
    }
    return image.release();
}

} // namespace
} // namespace imgio

extern "C" IMGIO_API MM_IMAGE_HANDLE ReadTGA(const char* path) {
    const imgio::BusyScope busy;
    try {
        return imgio::tgaReadFile(path ? path : "");
    } catch (...) {
        return 0;
    }
}

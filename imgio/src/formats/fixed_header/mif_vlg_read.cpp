// ReadMIF and ReadVLG: the two 8-bit single-plane formats.
#include "camera_file_io.h"
#include "mif_vlg_file.h"
#include "progress.h"
#include "read_bound.h"

#include "imgio/imgio.h"
#include "pixel/plane_view.h"

#include <exception>

namespace imgio::mifvlg {

// Turns an 8-bit grey plane behind a small header into a new image. Both exported functions pass
// through one guarded wrapper to a single routine, which parses the header into a layout, checks
// it against the file's size, creates the image and reads the pixels straight into its locked
// plane. The format picks the parser, the first ramp entry and whether a short file is refused.
// OwnedImage holds the image until release(), so an early return does not leak it.
std::optional<GreyPlaneLayout> parseMifHeader(const uint8_t* header, size_t size) {
    if (size < kMifHeaderSize)
        return std::nullopt;
    GreyPlaneLayout l{camera::le16(header + 2), camera::le16(header + 4), kMifHeaderSize};
    if (l.width == 0 || l.height == 0)
        return std::nullopt;
    return l;
}

std::optional<GreyPlaneLayout> parseVlgHeader(const uint8_t* header, size_t size) {
    if (size < kVlgHeaderSize || camera::le32s(header) != kVlgMagic)
        return std::nullopt;
    const int32_t width = camera::le32s(header + 4);
    const int32_t height = camera::le32s(header + 8);
    // Tested while still signed: after the cast below, a width of -1 would pass as 4294967295.
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return GreyPlaneLayout{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                           kVlgHeaderSize};
}

bool readGreyPlane(TifIo& io, const GreyPlaneLayout& layout, uint8_t* dst) {
    const auto n = static_cast<size_t>(layout.planeBytes());
    return camera::readOrZero(io, layout.offset, dst, n) == n;
}

namespace {

enum class GreyFormat { Mif, Vlg };

MM_IMAGE_HANDLE readGreyPlaneFile(const char* path, GreyFormat format) {
    const std::unique_ptr<TifIo> io = openFileForReading(path);
    if (!io)
        return 0;
    const bool mif = format == GreyFormat::Mif;
    // Sized for the longer of the two headers, so one buffer serves both formats.
    uint8_t header[kVlgHeaderSize];
    const size_t headerSize = mif ? kMifHeaderSize : kVlgHeaderSize;
    if (!io->readExact(0, header, headerSize))
        return 0;
    const std::optional<GreyPlaneLayout> layout =
        mif ? parseMifHeader(header, headerSize) : parseVlgHeader(header, headerSize);
    // A Visilog file needs only its first row to get past this point; the rows it lacks are left
    // zero by the read.
    if (!layout || !plainDataFits(io->size(), layout->offset, layout->width))
        return 0;
    // MIF refuses a file that ends inside its pixels; knowing that from the
    // file's size spares the store an image it would delete at once.
    if (mif && io->size() < layout->offset + layout->planeBytes())
        return 0;
    OwnedImage image(MM_CreateImage(layout->width, layout->height, MM_8_BIT_GREY, 256));
    if (!image.get())
        return 0;
    MM_CopyDefHeader(image.get());
    MM_CopyDefLUT(image.get());
    MM_SetName(image.get(), path);
    // A MIF image takes the whole ramp; a Visilog image keeps the default
    // LUT's entry 0.
    camera::setGreyRamp(image.get(), mif ? 0 : 1);
    // Declared after the image, so the lock ends first, both when a short MIF file drops the image
    // and when the handle goes to the caller.
    pixel::LockedPlane plane(image.get(), MM_VECTOR{}, pixel::PlaneAccess::ReadWrite);
    const bool whole = readGreyPlane(*io, *layout, reinterpret_cast<uint8_t*>(plane.bytes()));
    // The size test above does not rule out a read that fails part way, so the result of the read
    // is checked as well.
    if (mif && !whole) {
        plane.setAccess(pixel::PlaneAccess::ReadOnly);
        return 0;
    }
    return image.release();
}

MM_IMAGE_HANDLE readGreyPlaneGuarded(const char* path, GreyFormat format) {
    if (!path)
        return 0;
    const BusyScope busy;
    // The callers are extern "C" functions, so a standard exception is turned into 0 here instead
    // of leaving through them.
    try {
        return readGreyPlaneFile(path, format);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace
} // namespace imgio::mifvlg

extern "C" {

IMGIO_API MM_IMAGE_HANDLE ReadMIF(const char* path) {
    return imgio::mifvlg::readGreyPlaneGuarded(path, imgio::mifvlg::GreyFormat::Mif);
}

IMGIO_API MM_IMAGE_HANDLE ReadVLG(const char* path) {
    return imgio::mifvlg::readGreyPlaneGuarded(path, imgio::mifvlg::GreyFormat::Vlg);
}

} // extern "C"

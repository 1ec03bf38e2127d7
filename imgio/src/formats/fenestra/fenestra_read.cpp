// ReadFEN: a Fenestra file into a new two-dimensional image.
#include "fenestra_format.h"
#include "file_progress.h"
#include "last_error.h"
#include "read_bound.h"

#include "imgio/imgio.h"
#include "tonecompat/tonecompat.h"

namespace imgio {
namespace {

// Runs after the defaults have been copied into the image, so that the file's values replace them.
// The one unit text of the header serves both axes.
void fenApplyHeader(MM_IMAGE_HANDLE image, const FenHeader& h, const FenPixelCode& code) {
    MM_SetXres(image, h.xres);
    MM_SetYres(image, h.yres);
    MM_SetGres(image, h.gres);
    MM_SetXunits(image, h.xyUnits.c_str());
    MM_SetYunits(image, h.xyUnits.c_str());
    MM_SetGunits(image, h.greyUnits.c_str());
    MM_SetGamma(image, h.gamma);
    MM_SetOffset(image, h.offset);
    MM_SetMapMin(image, 0.0);
    // The display range runs from 0 to the pixel code's maximum, for example 4095 for 12-bit grey,
    // whatever range the file itself carries.
    MM_SetMapMax(image, code.displayMax);
    MAP_InitialiseMap(image);
    RGBQUAD lut[256];
    MM_GetLUT(image, lut);
    for (size_t i = 0; i < 256; ++i)
        lut[i] = h.lut[i];
    MM_SetLUT(image, lut);
}

// The header and the amount of data are checked before the image is created, so those refusals
// have no image to release.
MM_IMAGE_HANDLE fenRead(const std::string& path) {
    const OwnedFileCount count;
    FileProgressCounters& c = fileProgress();
    if (!c.ProgressSuppressed) {
        c.ImagesPerFile = 1;
        c.ImageIndex = 0;
    }
    const fixedio::FilePtr file = fixedio::openForReading(path);
    if (!file) {
        recordError(Err::FenReadCantOpen, path);
        return 0;
    }
    uint8_t bytes[kFenHeaderSize];
    // A file shorter than the header is refused here. The read also leaves the position at the
    // first byte of pixel data, which the later steps count from.
    if (std::fread(bytes, 1, sizeof bytes, file.get()) != sizeof bytes) {
        recordError(Err::FenReadError, path);
        return 0;
    }
    const FenHeader h = fenParseHeader(bytes);
    switch (fenCheckHeader(h)) {
    case FenRefusal::NotFenestra:
        recordError(Err::FenNotFenestra, path);
        return 0;
    case FenRefusal::BadSize:
        recordError(Err::FenReadError, path);
        return 0;
    case FenRefusal::None:
        break;
    }
    // fenCheckHeader has refused codes outside the table, so the lookup cannot give null here. It
    // has also refused sides of 0 or less, so the casts below keep their values.
    const FenPixelCode& code = *fenCodeOf(h.code);
    const size_t rowBytes = size_t{code.bytesPerPixel} * static_cast<uint32_t>(h.width);
    const uint32_t rows = static_cast<uint32_t>(h.height);
    // Only the bytes after the header are still unread, so the header's size is added back.
    const uint64_t fileBytes = kFenHeaderSize + fixedio::FileSource(file.get()).remaining();
    // Coded data is judged against the whole plane, since its packed size is not known beforehand.
    // For plain data only one row's bytes are passed, not the plane's.
    const bool fits = h.magic == kFenCodedMagic
                          ? codedDataFits(uint64_t{rowBytes} * rows, fileBytes - kFenHeaderSize,
                                          DataCoding::PackBits)
                          : plainDataFits(fileBytes, kFenHeaderSize, rowBytes);
    if (!fits) {
        recordError(Err::FenReadError, path);
        return 0;
    }
    NextFileProgress();
    const MM_IMAGE_HANDLE image = MM_CreateImage(static_cast<uint32_t>(h.width),
                                                 static_cast<uint32_t>(h.height), code.type, 256);
    if (!image) {
        recordError(Err::FenCreate, path);
        return 0;
    }
    // These defaults must come before fenApplyHeader; in the other order they would overwrite the
    // file's calibration and colours.
    MM_CopyDefHeader(image);
    MM_CopyDefLUT(image);
    MM_SetName(image, path.c_str());
    fenApplyHeader(image, h, code);
    const fixedio::LeafLock leaf(image, MM_VECTOR{}, uint64_t{rowBytes} * rows,
                                 MM_UNLOCK_WRITTEN_NOW);
    // The image already carries its header values here, so it is returned with the error recorded
    // rather than 0.
    if (!leaf.data()) {
        recordError(Err::FenReadLock, path);
        return image;
    }
    // Reads on from the same open file, just behind the header.
    fixedio::FileSource source(file.get());
    if (h.magic == kFenCodedMagic)
        fenDecodeCodedRows(source, leaf.data(), rowBytes, rows);
    else
        fixedio::readPlaneRows(source, leaf.data(), rowBytes, rows, false);
    return image;
}

} // namespace
} // namespace imgio

// A null path is replaced because fenRead takes a std::string, which cannot be built from null.
extern "C" IMGIO_API MM_IMAGE_HANDLE ReadFEN(const char* path) {
    return imgio::fixedio::guarded<MM_IMAGE_HANDLE>(
        0, [&] { return imgio::fenRead(path ? path : ""); });
}

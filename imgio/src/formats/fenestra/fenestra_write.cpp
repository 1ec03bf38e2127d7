// WriteFEN, the Fenestra slice writer, its region writer and pretest.
#include "fenestra_format.h"
#include "last_error.h"
#include "region_writer.h"

#include "imgio/imgio.h"

#include <cstdio>

namespace imgio {
namespace {

// The extent is stored as 16-bit columns and rows.
constexpr uint32_t kFenLargestSide = 32767;

// The caller passes the pixel code because it has already matched the image's type against the
// table.
FenWriteFields fenFieldsOf(MM_IMAGE_HANDLE image, const std::string& path, uint8_t code) {
    FenWriteFields f;
    f.width = MM_GetWidth(image);
    f.height = MM_GetHeight(image);
    f.xres = MM_GetXres(image);
    f.yres = MM_GetYres(image);
    f.gres = MM_GetGres(image);
    char units[65] = {};
    MM_GetXunits(image, units);
    // Copied out at once because the same buffer is reused for the grey units. Reading at most 64
    // of the 65 bytes leaves room for a terminator.
    f.xUnits = fixedio::getText(reinterpret_cast<const uint8_t*>(units), 0, 64);
    MM_GetGunits(image, units);
    f.greyUnits = fixedio::getText(reinterpret_cast<const uint8_t*>(units), 0, 64);
    MM_GetLUT(image, f.lut.data());
    const char* name = MM_NameFromPath(path.c_str());
    // A null name is replaced, since assigning null to a std::string is undefined.
    f.fileName = name ? name : "";
    f.code = code;
    f.gamma = MM_GetGamma(image);
    f.offset = MM_GetOffset(image);
    f.mapMax = MM_GetMapMax(image);
    f.mapMin = MM_GetMapMin(image);
    f.mapType = MM_GetMapType(image);
    return f;
}

// Writes header and then plane, and calls keep() only after both have succeeded. Every earlier
// return leaves the output without that call.
int32_t fenWrite(const std::string& path, MM_IMAGE_HANDLE image, const MM_VECTOR& at) {
    // With no valid image, a file already at the path is removed as well, so an old file is not
    // taken for the result. An empty path names nothing to remove.
    if (!fixedio::isImage(image)) {
        if (!path.empty())
            std::remove(path.c_str());
        recordError(Err::FenInvalidSource);
        return 0;
    }
    fixedio::CreateFailure why;
    fixedio::OutputFile out(path, why);
    if (!out) {
        recordError(Err::FenWriteCantOpen, path);
        return 0;
    }
    const FenPixelCode* code = fenCodeOfType(MM_GetImageType(image));
    const uint32_t width = MM_GetWidth(image), height = MM_GetHeight(image);
    // Sides are checked before the header is built because its fields are 16-bit: a width of 40000
    // would store 39999 as -25537, and the reader would then find a negative width.
    if (!code || width > kFenLargestSide || height > kFenLargestSide) {
        recordError(Err::FenWriteError, path);
        return 0;
    }
    const auto header = fenBuildHeader(fenFieldsOf(image, path, code->code));
    if (!out.write(header.data(), header.size())) {
        recordError(Err::FenWriteError, path);
        return 0;
    }
    // Rows are written without padding. The product is formed in 64 bits: a float image with both
    // sides at the limit needs 4294705156 bytes, more than a signed 32-bit number holds.
    const uint64_t bytes = uint64_t{width} * height * code->bytesPerPixel;
    {
        // The inner block ends the lock before keep() is called. The plane is only read, hence the
        // read form of unlocking, where fenRead uses the written one.
        const fixedio::LeafLock leaf(image, at, bytes, MM_UNLOCK_READ);
        if (!leaf.data()) {
            recordError(Err::FenWriteLock, path);
            return 0;
        }
        if (!out.write(leaf.data(), static_cast<size_t>(bytes))) {
            recordError(Err::FenWriteError, path);
            return 0;
        }
    }
    if (!out.keep()) {
        recordError(Err::FenWriteError, path);
        return 0;
    }
    return 1;
}

// The exported slice writer already has the signature the member needs, so it is stored directly.
// Fields not set here keep the defaults of SliceMember.
SliceMember fenMember() {
    SliceMember m;
    m.write = WriteNDFENSlices;
    m.texts = PretestTexts::A;
    m.cantOpen = Err::FenWriteCantOpen;
    return m;
}

} // namespace
} // namespace imgio

extern "C" {

// The zero vector selects the first plane.
IMGIO_API int32_t WriteFEN(const char* path, MM_IMAGE_HANDLE image) {
    return imgio::fixedio::guarded<int32_t>(
        0, [&] { return imgio::fenWrite(path ? path : "", image, MM_VECTOR{}); });
}

// A null position is accepted and handed to positionOrZero, whereas WriteNDDIBSlices returns 0 for
// it.
IMGIO_API int32_t WriteNDFENSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    return imgio::fixedio::guarded<int32_t>(0, [&] {
        return imgio::fenWrite(path ? path : "", image, imgio::fixedio::positionOrZero(position));
    });
}

IMGIO_API int32_t FM_WriteNDFENSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim) {
    // Tested first because the region is dereferenced below; the call returns 0 and records no
    // error.
    if (!region)
        return 0;
    return imgio::fixedio::guarded<int32_t>(0, [&] {
        return imgio::writeRegionSlices(imgio::fenMember(), path ? path : "", image, *region,
                                        lutDim);
    });
}

// Uses the same member as the region writer, so both share one set of texts and one code for a
// file that cannot be opened. Image and LUT dimension play no part.
IMGIO_API int32_t FM_PretestWriteNDFENSlices(const char* path, MM_IMAGE_HANDLE, MM_NDROI* region,
                                             int32_t) {
    if (!region)
        return 0;
    return imgio::fixedio::guarded<int32_t>(0, [&] {
        return imgio::pretestRegionSlices(imgio::fenMember(), path ? path : "", *region);
    });
}

} // extern "C"

// WritePIC, the PIC slice writer, its region writer and pretest. They
// record no last error: 0 on failure, the file deleted.
#include "biorad_pic_format.h"
#include "file_progress.h"
#include "fixed_source.h"
#include "progress.h"
#include "region_writer.h"

#include "imgio/imgio.h"
#include "pixel/type_sets.h"

#include <cstring>

namespace imgio {
namespace {

// Sizes and the plane count are 16-bit words in the header.
constexpr uint32_t kPicLargest = 65535;

// The header of a new file. It starts from zero: bytes the writer does not
// set (notes flag, name, image number) never come from an earlier file.
PIC_HEADER picBuildHeader(uint32_t width, uint32_t height, uint32_t planes, bool bytes,
                          double xres) {
    PIC_HEADER h{};
    h.nx = static_cast<int16_t>(width);
    h.ny = static_cast<int16_t>(height);
    h.npic = static_cast<int16_t>(planes);
    h.ramp1_min = 0;
    h.ramp1_max = 255;
    h.byte_format = bytes ? 1 : 0;
    h.merged = 0;
    h.colour1 = 0;
    h.file_id = kPicFileId;
    h.ramp2_min = 0;
    h.ramp2_max = 255;
    h.colour2 = 0;
    h.lens = 40;
    h.mag_factor = static_cast<float>(16.5 / (xres * 40.0));
    const float one = 1.0f;
    std::memcpy(h.dummy, &one, sizeof one);
    return h;
}

// The whole image (no position: one plane per entry of the "z"
// dimension, with progress) or the one plane at a position.
int32_t picWrite(const std::string& path, MM_IMAGE_HANDLE image, const MM_VECTOR* position) {
    const bool whole = position == nullptr;
    if (whole)
        fileProgress() = {1, 1, 1, 0, 0};
    const FileProgressEnd progressEnd{whole};
    if (!fixedio::isImage(image))
        return 0;
    fixedio::CreateFailure why;
    fixedio::OutputFile out(path, why);
    if (!out)
        return 0;
    if (whole)
        ShowProgressText("Saving .PIC file");
    const int32_t zDim = whole ? fixedio::lastZDimension(image) : -1;
    const uint32_t frames = zDim >= 0 ? MM_GetSize(image, zDim) : 1;
    if (whole)
        fileProgress().ImagesPerFile = static_cast<int32_t>(frames);
    const int32_t type = MM_GetImageType(image);
    const bool bytes = pixel::kByteGreyTypes.contains(type);
    const bool words = pixel::kWordGreyTypes.contains(type);
    const uint32_t width = MM_GetWidth(image), height = MM_GetHeight(image);
    if ((!bytes && !words) || width > kPicLargest || height > kPicLargest || frames > kPicLargest)
        return 0;
    const PIC_HEADER header = picBuildHeader(width, height, frames, bytes, MM_GetXres(image));
    if (!out.write(&header, sizeof header))
        return 0;
    const uint64_t planeBytes = uint64_t{width} * height * (bytes ? 1 : 2);
    for (uint32_t i = 0; i < frames; ++i) {
        MM_VECTOR at = fixedio::positionOrZero(position);
        if (zDim >= 0)
            at.Position[zDim] = i;
        {
            const fixedio::LeafLock leaf(image, at, planeBytes, MM_UNLOCK_READ);
            if (!leaf.data() || !out.write(leaf.data(), static_cast<size_t>(planeBytes)))
                return 0;
        }
        if (whole)
            NextImageProgress();
    }
    return out.keep() ? 1 : 0;
}

SliceMember picMember() {
    SliceMember m;
    m.write = WriteNDPICSlices;
    m.title = "Saving imdividual .PIC files";
    m.reportsTwenty = true;
    m.texts = PretestTexts::B;
    return m;
}

} // namespace
} // namespace imgio

extern "C" {

IMGIO_API int32_t WritePIC(const char* path, MM_IMAGE_HANDLE image) {
    return imgio::fixedio::guarded<int32_t>(
        0, [&] { return imgio::picWrite(path ? path : "", image, nullptr); });
}

IMGIO_API int32_t WriteNDPICSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    const MM_VECTOR at = imgio::fixedio::positionOrZero(position);
    return imgio::fixedio::guarded<int32_t>(
        0, [&] { return imgio::picWrite(path ? path : "", image, &at); });
}

IMGIO_API int32_t FM_WriteNDPICSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim) {
    if (!region)
        return 0;
    return imgio::fixedio::guarded<int32_t>(0, [&] {
        return imgio::writeRegionSlices(imgio::picMember(), path ? path : "", image, *region,
                                        lutDim);
    });
}

IMGIO_API int32_t FM_PretestWriteNDPICSlices(const char* path, MM_IMAGE_HANDLE, MM_NDROI* region,
                                             int32_t) {
    if (!region)
        return 0;
    return imgio::fixedio::guarded<int32_t>(0, [&] {
        return imgio::pretestRegionSlices(imgio::picMember(), path ? path : "", *region);
    });
}

} // extern "C"

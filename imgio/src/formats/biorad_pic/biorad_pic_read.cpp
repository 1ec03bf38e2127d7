// ReadPIC and ReadPICSlice, the exported PIC readers: a file into a new
// stack, or one of its planes into a new two-dimensional image,
// calibrated from lens and magnification. They record no last error.
#include "biorad_pic_format.h"
#include "fixed_source.h"
#include "progress.h"
#include "read_bound.h"

#include "imgio/imgio.h"

namespace imgio {
namespace {

struct PicOpenFile {
    fixedio::FilePtr file;
    PIC_HEADER header{};
    PicGeometry geometry;
};

// Opening, header and file id; sizes of 0 give no image either.
std::optional<PicOpenFile> picOpen(const std::string& path) {
    PicOpenFile f;
    f.file = fixedio::openForReading(path);
    if (!f.file || std::fread(&f.header, 1, sizeof f.header, f.file.get()) != sizeof f.header ||
        f.header.file_id != kPicFileId)
        return std::nullopt;
    f.geometry = picGeometry(f.header);
    if (f.geometry.width == 0 || f.geometry.height == 0 || f.geometry.planes == 0)
        return std::nullopt;
    return f;
}

int32_t picPixelType(const PicGeometry& g) {
    return g.bytesPerSample == 1 ? MM_8_BIT_GREY : MM_16_BIT_GREY;
}

void picApplyHeader(MM_IMAGE_HANDLE image, const std::string& path, const PicOpenFile& f) {
    MM_CopyDefHeader(image);
    MM_CopyDefLUT(image);
    MM_SetName(image, path.c_str());
    if (const std::optional<double> resolution = picResolution(f.header)) {
        MM_SetXres(image, *resolution);
        MM_SetYres(image, *resolution);
    }
    MM_SetXunits(image, "mu");
    MM_SetYunits(image, "mu");
    MM_SetGres(image, 1.0);
    if (f.geometry.bytesPerSample == 2)
        MM_SetMapMax(image, 65535.0);
    RGBQUAD lut[256];
    picLut(path.c_str(), lut);
    MM_SetLUT(image, lut);
}

// Reads one plane into the leaf at the position; false (nothing counted
// as written) when the leaf cannot be locked or the file is short.
bool picReadPlane(MM_IMAGE_HANDLE image, const MM_VECTOR& at, const PicGeometry& g,
                  fixedio::ByteSource& source) {
    fixedio::LeafLock leaf(image, at, g.planeBytes(), MM_UNLOCK_WRITTEN_NOW);
    if (!leaf.data())
        return false;
    const size_t rowBytes = size_t{g.width} * g.bytesPerSample;
    if (fixedio::readPlaneRows(source, leaf.data(), rowBytes, g.height, false))
        return true;
    leaf.unchanged();
    return false;
}

MM_IMAGE_HANDLE picRead(const std::string& path) {
    std::optional<PicOpenFile> f = picOpen(path);
    if (!f)
        return 0;
    ShowProgressPercent(0);
    ShowProgressText("Reading .PIC file");
    const PicGeometry& g = f->geometry;
    fixedio::FileSource source(f->file.get());
    // A short file fails at its last plane; no image is made for it.
    if (source.remaining() < g.planeBytes() * g.planes)
        return 0;
    const MM_IMAGE_HANDLE image = MM_CreateStack(g.width, g.height, g.planes, picPixelType(g), 256);
    if (!image)
        return 0;
    picApplyHeader(image, path, *f);
    ShowProgressPercent(20);
    for (uint32_t i = 0; i < g.planes; ++i) {
        MM_VECTOR at{};
        at.Position[2] = i;
        if (!picReadPlane(image, at, g, source)) {
            MM_DeleteImage(image);
            return 0;
        }
        ShowProgressPercent(static_cast<int>(20 + (uint64_t{i} + 1) * 80 / g.planes));
    }
    ShowProgressPercent(100);
    return image;
}

bool picSliceMatches(uint32_t plane, const MM_VECTOR& position) {
    if (position.Position[2] != plane)
        return false;
    for (int d = 3; d < 10; ++d)
        if (position.Position[d] != 0)
            return false;
    return true;
}

MM_IMAGE_HANDLE picReadSlice(const std::string& path, const MM_VECTOR& position) {
    std::optional<PicOpenFile> f = picOpen(path);
    if (!f)
        return 0;
    ShowProgressPercent(0);
    ShowProgressText("Reading .PIC file");
    const PicGeometry& g = f->geometry;
    fixedio::FileSource source(f->file.get());
    if (!plainDataFits(source.remaining(), 0, uint64_t{g.width} * g.bytesPerSample))
        return 0;
    const MM_IMAGE_HANDLE image = MM_CreateImage(g.width, g.height, picPixelType(g), 256);
    if (!image)
        return 0;
    picApplyHeader(image, path, *f);
    ShowProgressPercent(20);
    for (uint32_t i = 0; i < g.planes; ++i) {
        if (picSliceMatches(i, position)) {
            if (!picReadPlane(image, MM_VECTOR{}, g, source)) {
                MM_DeleteImage(image);
                return 0;
            }
            break;
        }
        source.skip(g.planeBytes());
    }
    ShowProgressPercent(100);
    return image;
}

} // namespace
} // namespace imgio

extern "C" {

IMGIO_API MM_IMAGE_HANDLE ReadPIC(const char* path) {
    return imgio::fixedio::guarded<MM_IMAGE_HANDLE>(
        0, [&] { return imgio::picRead(path ? path : ""); });
}

IMGIO_API MM_IMAGE_HANDLE ReadPICSlice(const char* path, MM_VECTOR* position) {
    if (!position)
        return 0;
    return imgio::fixedio::guarded<MM_IMAGE_HANDLE>(
        0, [&] { return imgio::picReadSlice(path ? path : "", *position); });
}

} // extern "C"

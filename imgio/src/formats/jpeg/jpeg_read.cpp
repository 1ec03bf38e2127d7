// ReadJPEG: a baseline JPEG file into a one-plane 8-bit grey or 24-bit
// colour image.
#include "file_progress.h"
#include "ics_image_defaults.h"
#include "jpeg_codec.h"
#include "last_error.h"
#include "leaffill/leaf_fill.h"
#include "progress.h"

#include "imgio/imgio.h"

#include <cstdio>
#include <optional>
#include <string>

namespace imgio {
namespace {

// The new image and its plane while libjpeg fills it.
struct JpegReadTarget {
    std::string path;
    MM_IMAGE_HANDLE image = 0;
    // The plane goes to a writer once decoded; its leaf is made meanwhile.
    leaffill::LeafWrites writes;
    std::optional<leaffill::LeafFill> plane;
    size_t rowBytes = 0;
    uint32_t rowsHanded = 0;
};

// Decoded rows go to the store in bands while the decoder makes the next
// ones: the plane's copy into the store then takes little time after the
// last row.
constexpr size_t kJpegReadBandBytes = size_t{2} << 20;

void jpegReadRows(void* self, uint32_t rows) noexcept {
    auto& target = *static_cast<JpegReadTarget*>(self);
    if (size_t{rows - target.rowsHanded} * target.rowBytes < kJpegReadBandBytes)
        return;
    try {
        target.plane->commitPart(size_t{rows} * target.rowBytes);
        target.rowsHanded = rows;
    } catch (...) {
        // The rows go with the rest of the plane at its commit.
    }
}

uint8_t* jpegReadBegin(void* self, uint32_t width, uint32_t height, int components,
                       size_t* rowStride) noexcept {
    auto& target = *static_cast<JpegReadTarget*>(self);
    int32_t type;
    if (components == 1)
        type = MM_8_BIT_GREY;
    else if (components == 3)
        type = MM_24_BIT_COLOUR;
    else
        return nullptr;
    // The decoder has held the picture to what its file can hold; planes
    // the store cannot address are refused before an image exists.
    if (uint64_t{width} * height * unsigned(components) > 0x7FFFFFFF)
        return nullptr;
    try {
        target.image = MM_CreateImage(width, height, type, components == 1 ? 256 : 0);
        if (!target.image)
            return nullptr;
        SetIcsImageDefaults(target.image);
        MM_SetName(target.image, target.path.c_str());
        const size_t rowBytes = size_t{width} * unsigned(components);
        target.rowBytes = rowBytes;
        target.plane.emplace(target.image, MM_VECTOR{}, rowBytes * height, target.writes);
        if (!target.plane->data())
            return nullptr;
        NextFileProgress();
        *rowStride = rowBytes;
        return target.plane->data();
    } catch (...) {
        return nullptr;
    }
}

MM_IMAGE_HANDLE readJpegFile(const char* path) {
    FileProgressCounters& counters = fileProgress();
    const bool ownsCounters = counters.FileCount == 0;
    if (ownsCounters)
        BeginFileProgress();
    const FileProgressEnd progressEnd{ownsCounters};
    if (counters.FileIndex == 0) {
        ShowProgressText("Reading JPEG file");
        ShowProgressPercent(2);
    }
    counters.ImagesPerFile = 1;
    counters.ImageIndex = 0;

    JpegReadTarget target;
    target.path = path ? path : "";
    JpegMessage message;
    bool ok = false;
    if (std::FILE* file = path ? std::fopen(path, "rb") : nullptr) {
        const JpegSink sink{jpegReadBegin, &target, jpegReadRows};
        ok = jpegDecodeStream(file, sink, message) && target.plane->commit();
        std::fclose(file);
    }
    target.plane.reset();
    // Every write ends before the image is returned or deleted.
    ok = target.writes.finish() && ok;
    if (!ok && target.image) {
        MM_DeleteImage(target.image);
        target.image = 0;
    }
    if (!target.image)
        recordError(Err::JpegRead, {}, 0, message.text);
    return target.image;
}

} // namespace
} // namespace imgio

extern "C" IMGIO_API MM_IMAGE_HANDLE ReadJPEG(const char* path) {
    const imgio::BusyScope busy;
    try {
        return imgio::readJpegFile(path);
    } catch (...) {
        imgio::recordError(imgio::Err::JpegRead);
        return 0;
    }
}

// ReadKTN: a Kontron file into a new image, a stack when the header counts
// several frames.
#include "file_progress.h"
#include "fixed_source.h"
#include "kontron_format.h"
#include "last_error.h"

#include "imgio/imgio.h"

namespace imgio {
namespace {

// Everything the header claims is checked against the file before the image is created. After that
// point each failure has to delete the image before it returns 0.
MM_IMAGE_HANDLE ktnRead(const std::string& path) {
    const OwnedFileCount count;
    FileProgressCounters& c = fileProgress();
    if (c.FileIndex == 0) {
        ShowProgressText("Reading Kontron file");
        ShowProgressPercent(2);
    }
    if (!c.ProgressSuppressed) {
        c.ImagesPerFile = 1;
        c.ImageIndex = 0;
    }
    const fixedio::FilePtr file = fixedio::openForReading(path);
    if (!file) {
        recordError(Err::KtnReadCantOpen, path);
        return 0;
    }
    uint8_t bytes[kKtnHeaderSize];
    // The whole first block is required, though the fields end at byte 14.
    if (std::fread(bytes, 1, sizeof bytes, file.get()) != sizeof bytes) {
        recordError(Err::KtnReadError, path);
        return 0;
    }
    const KtnHeader h = ktnParseHeader(bytes);
    if (!h.magicMatches()) {
        recordError(Err::KtnNotKontron, path);
        return 0;
    }
    const uint32_t frames = h.frames();
    // The frame count can be 0 here when the header marks its frame word as valid and that word is
    // 0.
    if (h.width == 0 || h.height == 0 || frames == 0) {
        recordError(Err::KtnReadError, path);
        return 0;
    }
    NextFileProgress();
    if (!c.ProgressSuppressed)
        c.ImagesPerFile = static_cast<int32_t>(frames);
    // A file too short for its frames fails as its last frame would; so no
    // image is made for data that is not there.
    fixedio::FileSource source(file.get());
    // The pixels start where the header's own block count says, so longer headers are passed over.
    // Four frames of 512 x 512 need 1,048,576 bytes from there on. Three 16-bit factors cannot
    // overflow the 64-bit product.
    if (!source.seek(h.dataOffset()) || source.remaining() < h.frameBytes() * frames) {
        recordError(Err::KtnReadError, path);
        return 0;
    }
    const MM_IMAGE_HANDLE image = MM_CreateStack(h.width, h.height, frames, MM_8_BIT_GREY, 256);
    if (!image) {
        recordError(Err::KtnCreate, path);
        return 0;
    }
    MM_CopyDefHeader(image);
    MM_CopyDefLUT(image);
    MM_SetName(image, path.c_str());
    // An identity grey ramp: entry 200 becomes (200, 200, 200), so pixel values show as their own
    // brightness.
    RGBQUAD ramp[256];
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        ramp[i] = {v, v, v, 0};
    }
    MM_SetLUT(image, ramp);
    if (frames > 1)
        MM_SetDimName(image, 2, "unknown");
    // Frames lie back to back in the file, so the source reads on from one to the next without
    // another seek.
    for (uint32_t i = 0; i < frames; ++i) {
        NextImageProgress();
        MM_VECTOR at{};
        at.Position[2] = i;
        // Declared outside the inner block because the lock must end before a failed image is
        // deleted, while the outcome is still needed afterwards.
        bool whole = false;
        {
            fixedio::LeafLock leaf(image, at, h.frameBytes(), MM_UNLOCK_WRITTEN_NOW);
            if (!leaf.data()) {
                MM_DeleteImage(image);
                recordError(Err::KtnReadLock, path);
                return 0;
            }
            whole = fixedio::readPlaneRows(source, leaf.data(), h.width, h.height, false);
            if (!whole)
                leaf.unchanged();
        }
        if (!whole) {
            MM_DeleteImage(image);
            recordError(Err::KtnReadError, path);
            return 0;
        }
    }
    return image;
}

} // namespace
} // namespace imgio

// A null path is passed on as an empty string, since a std::string cannot be built from null.
extern "C" IMGIO_API MM_IMAGE_HANDLE ReadKTN(const char* path) {
    return imgio::fixedio::guarded<MM_IMAGE_HANDLE>(
        0, [&] { return imgio::ktnRead(path ? path : ""); });
}

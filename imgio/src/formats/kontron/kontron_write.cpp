// WriteKTN, the Kontron slice writer and its region writer.
#include "file_progress.h"
#include "fixed_source.h"
#include "kontron_format.h"
#include "last_error.h"
#include "region_writer.h"

#include "imgio/imgio.h"
#include "pixel/type_sets.h"

#include <optional>

namespace imgio {
namespace {

// Widths, heights and frame counts are 16-bit words in the header.
constexpr uint32_t kKtnLargest = 65535;

// The whole image (no position: one frame per entry of the "z" dimension,
// with progress) or the one plane at a position.
int32_t ktnWrite(const std::string& path, MM_IMAGE_HANDLE image, const MM_VECTOR* position) {
    // A null position selects the whole image. The choice also decides who handles progress: a
    // single plane is one step of a larger job, so its write leaves the shared counters alone.
    const bool whole = position == nullptr;
    // Kept outside the `if` so that the count lasts until the function returns, not just to the
    // end of the setup block.
    std::optional<OwnedFileCount> count;
    if (whole) {
        count.emplace();
        if (fileProgress().FileIndex == 0) {
            ShowProgressText("Saving Kontron file");
            ShowProgressPercent(2);
        }
        if (!fileProgress().ProgressSuppressed) {
            fileProgress().ImagesPerFile = 1;
            fileProgress().ImageIndex = 0;
        }
    }
    // Checked before the output is opened, so a bad handle creates no file.
    if (!fixedio::isImage(image)) {
        recordError(Err::KtnInvalidSource, path);
        return 0;
    }
    fixedio::CreateFailure why;
    fixedio::OutputFile out(path, why);
    if (!out) {
        recordError(why == fixedio::CreateFailure::WriteProtected ? Err::KtnWriteProtected
                                                                  : Err::KtnWriteCantOpen,
                    path);
        return 0;
    }
    // With no z dimension, or for a single plane, zDim is -1: one frame is written and the loop
    // leaves the position as it was given.
    const int32_t zDim = whole ? fixedio::lastZDimension(image) : -1;
    const uint32_t frames = zDim >= 0 ? MM_GetSize(image, zDim) : 1;
    if (whole) {
        NextFileProgress();
        if (!fileProgress().ProgressSuppressed)
            fileProgress().ImagesPerFile = static_cast<int32_t>(frames);
    }
    const int32_t type = MM_GetImageType(image);
    const uint32_t width = MM_GetWidth(image), height = MM_GetHeight(image);
    // These limits make the casts below exact. Without them a width of 65536 would be stored as 0
    // in its 16-bit word.
    if (!pixel::kByteGreyTypes.contains(type) || width > kKtnLargest || height > kKtnLargest ||
        frames > kKtnLargest) {
        recordError(Err::KtnWriteError, path);
        return 0;
    }
    const auto header = ktnBuildHeader(static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                       static_cast<uint16_t>(frames));
    if (!out.write(header.data(), header.size())) {
        recordError(Err::KtnWriteError, path);
        return 0;
    }
    // Widened before multiplying, as 65535 x 65535 with a byte per pixel comes close to the 32-bit
    // limit and is used as a 64-bit size from here on.
    const uint64_t frameBytes = uint64_t{width} * height;
    for (uint32_t i = 0; i < frames; ++i) {
        if (whole)
            NextImageProgress();
        MM_VECTOR at = fixedio::positionOrZero(position);
        if (zDim >= 0)
            at.Position[zDim] = i;
        // One lock per frame, released at the end of each pass, so no more than one plane is held
        // by this loop at a time.
        const fixedio::LeafLock leaf(image, at, frameBytes, MM_UNLOCK_READ);
        if (!leaf.data()) {
            recordError(Err::KtnWriteLock, path);
            return 0;
        }
        // Rows and frames go out without padding, which is the layout ktnRead expects when it
        // multiplies frame size by frame count.
        if (!out.write(leaf.data(), static_cast<size_t>(frameBytes))) {
            recordError(Err::KtnWriteError, path);
            return 0;
        }
    }
    // Reached after every frame has been written. All the failure returns above leave without this
    // call.
    if (!out.keep()) {
        recordError(Err::KtnWriteError, path);
        return 0;
    }
    return 1;
}

// Gives the region writer the exported one-plane writer to call, along with the error to record
// when a file cannot be opened.
SliceMember ktnMember() {
    SliceMember m;
    m.write = WriteNDKTNSlices;
    m.cantOpen = Err::KtnWriteCantOpen;
    return m;
}

} // namespace
} // namespace imgio

extern "C" {

// The null position asks ktnWrite for all frames.
IMGIO_API int32_t WriteKTN(const char* path, MM_IMAGE_HANDLE image) {
    return imgio::fixedio::guarded<int32_t>(
        0, [&] { return imgio::ktnWrite(path ? path : "", image, nullptr); });
}

// The position is copied, and ktnWrite gets the address of the copy. That pointer is never null,
// so a caller's null position means the plane at the origin and not the whole image.
IMGIO_API int32_t WriteNDKTNSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    const MM_VECTOR at = imgio::fixedio::positionOrZero(position);
    return imgio::fixedio::guarded<int32_t>(
        0, [&] { return imgio::ktnWrite(path ? path : "", image, &at); });
}

IMGIO_API int32_t FM_WriteNDKTNSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim) {
    // Tested first because the region is dereferenced below. This return records no error.
    if (!region)
        return 0;
    return imgio::fixedio::guarded<int32_t>(0, [&] {
        return imgio::writeRegionSlices(imgio::ktnMember(), path ? path : "", image, *region,
                                        lutDim);
    });
}

} // extern "C"

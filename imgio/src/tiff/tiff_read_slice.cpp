// ReadTIFSlice and ReadTIFSliceData: one plane of a TIFF file, into a new
// single-plane image or into a caller's buffer. Both convert rows as
// ReadTIF does, RGB included.
#include "last_error.h"
#include "progress.h"
#include "tiff_readers.h"

#include "imgio/imgio.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace imgio {
namespace {

// Deleter that closes the file on each early return and when an exception unwinds.
struct CloseSliceTif {
    void operator()(TifHandle* h) const { TIFClose(h); }
};

// An open file with the layout decided from its first directory. An empty h means opening failed
// and the last error is already recorded, so callers just return.
struct SliceFile {
    std::unique_ptr<TifHandle, CloseSliceTif> h;
    TiffImageLayout layout;
};

// Opening and the type decision, with the slice roads' codes; an empty
// handle after a failure.
SliceFile openSlice(const std::string& path) {
    SliceFile f;
    ShowProgressPercent(0);
    if (IsAbortRequested()) {
        recordError(Err::TifReadCantOpenBare);
        return f;
    }
    ShowProgressText("Reading TIFF file");
    f.h.reset(TIFOpen(path.c_str()));
    if (!f.h) {
        recordError(Err::TifReadCantOpen, path);
        return f;
    }
    f.layout = decideTiffLayout(f.h->dir);
    if (f.layout.refusal != LayoutRefusal::None) {
        recordError(Err::TifUnsupportedType, path);
        f.h.reset();
        return f;
    }
    if (!tiffDataFits(*f.h, f.layout)) {
        recordError(Err::TifReadError, path);
        f.h.reset();
        return f;
    }
    ShowProgressPercent(10);
    if (IsAbortRequested()) {
        recordError(Err::TifUnsupportedType, path);
        f.h.reset();
    }
    return f;
}

// Turns a plane's running index into coordinates within the sizes and compares dimensions 2 to 9.
// Width and height positions are ignored, so whatever a caller leaves there does not matter.
bool atPosition(uint32_t index, const MM_VECTOR& sizes, const MM_VECTOR* v) {
    MM_VECTOR at{};
    MM_CalculateIndexVector(index, &at, &sizes);
    for (int d = 2; d < 10; ++d)
        if (at.Position[d] != v->Position[d])
            return false;
    return true;
}

// Positions count from zero: an extent of 3 admits 0, 1 and 2.
bool withinSizes(const MM_VECTOR& sizes, const MM_VECTOR* v) {
    for (int d = 2; d < 10; ++d)
        if (v->Position[d] >= sizes.Position[d])
            return false;
    return true;
}

// How a walk to one plane ended; every end but Taken has its last error
// recorded.
enum class Walk { Taken, NotHeld, Failed };

// Walks the planes in leaf order; at the plane at v calls take(h) and stops.
// A position past the file's planes (a foreign multi-page file reads as its
// first page only) is no plane, and the caller must fail rather than hand
// out what it made before the walk.
template <class Take>
Walk walkPlanes(SliceFile& f, const std::string& path, const MM_VECTOR* v, Take take) {
    if (!withinSizes(f.layout.sizes, v)) {
        recordError(Err::TifReadNoPlane, path);
        return Walk::NotHeld;
    }
    const uint32_t planes = f.layout.planes;
    // A copy, not a reference, because moving to the next page changes the handle's directory and
    // the first one is still needed for the shape comparison.
    const TifDirectory first = f.h->dir;
    for (uint32_t index = 0; index < planes; ++index) {
        // Pages are reached one after another, so the cost grows with the plane's index. Running
        // out of pages early falls through to the no-plane error below.
        if (index > 0 && !TIFReadNextPage(*f.h))
            break;
        char text[64];
        std::snprintf(text, sizeof text, "loading image %u of %u", index + 1, planes);
        // The walk covers the range from 20 percent up: index 3 of 8 shows 20 + 240 / 8 = 50.
        ShowProgressPercent(static_cast<int>(20 + 80ull * index / planes));
        ShowProgressText(text);
        if (IsAbortRequested()) {
            recordError(Err::TifReadLock, path);
            return Walk::Failed;
        }
        if (atPosition(index, f.layout.sizes, v)) {
            // The layout came from the first page, so a page with rows of another shape cannot be
            // converted with it.
            if (!sameRowShape(first, f.h->dir)) {
                recordError(Err::TifReadError, path);
                return Walk::Failed;
            }
            // Taken says only that the callback ran; a callback that can fail has to report that
            // through its own variable.
            take(*f.h);
            return Walk::Taken;
        }
    }
    recordError(Err::TifReadNoPlane, path);
    return Walk::NotHeld;
}

// Builds the image and its metadata first, then walks to the plane and fills the only leaf. Any
// failure after creation deletes the image, so the caller gets either a complete image or 0.
MM_IMAGE_HANDLE readSlice(const std::string& path, const MM_VECTOR* v) {
    SliceFile f = openSlice(path);
    if (!f.h)
        return 0;
    const TiffImageLayout& layout = f.layout;
    const MM_IMAGE_HANDLE image =
        MM_CreateImage(layout.sizes.Position[0], layout.sizes.Position[1], layout.type, 256);
    if (!image) {
        recordError(Err::TifReadCreate, path);
        return 0;
    }
    // This refers to the handle's current directory, which the walk replaces. Header, LUT,
    // description and user block must therefore be taken before walkPlanes, and they come from the
    // first page whichever plane is asked for.
    const TifDirectory& d = f.h->dir;
    MM_CopyDefHeader(image);
    // Applied after the default header, so the file's own values win.
    if (layout.hasHeader)
        ApplyMMHeader(image, d.mmHeader.data());
    MM_SetName(image, path.c_str());
    RGBQUAD lut[256];
    // The image's present LUT is the starting content, and it is written back only when tiffLutFor
    // reports true.
    MM_GetLUT(image, lut);
    if (tiffLutFor(d, layout.lutEntries, lut))
        MM_SetLUT(image, lut);
    if (!d.imageDescription.empty())
        MM_WriteComment(image, d.imageDescription.data(),
                        static_cast<uint32_t>(d.imageDescription.size()));
    if (!d.mmUserDefinedBlock.empty())
        MM_WriteUserField(image, d.mmUserDefinedBlock.data(),
                          static_cast<uint32_t>(d.mmUserDefinedBlock.size()));
    ShowProgressPercent(20);
    const MM_VECTOR origin{};
    bool lockFailed = false;
    std::vector<uint8_t> row;
    const Walk walked = walkPlanes(f, path, v, [&](TifHandle& h) {
        const MM_HANDLE leaf = MM_GetData(image, origin);
        const size_t bytes = size_t{layout.leafRowBytes} * layout.sizes.Position[1];
        // The leaf's size is checked before locking so the rows cannot run past its end: 512 rows
        // of 1024 bytes need 524288.
        auto* data = leaf && MM_GetHandleSize(leaf) >= bytes
                         ? static_cast<uint8_t*>(MM_Lock(leaf, 0))
                         : nullptr;
        if (!data) {
            lockFailed = true;
            return;
        }
        readTiffPlane(h, layout, data, row);
        MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
        // The stamp is the chosen plane's own, since the handle now stands on its directory. A
        // record of any other size is ignored and the leaf keeps the stamp it has.
        if (h.dir.mmStamp.size() == kMMStampSize) {
            MM_STAMP stamp;
            std::memcpy(&stamp, h.dir.mmStamp.data(), sizeof stamp);
            MM_SetStamp(image, &stamp, origin);
        }
    });
    if (walked != Walk::Taken || lockFailed) {
        // Only the lock failure is recorded here; walkPlanes has already recorded its own, which
        // must not be overwritten.
        if (lockFailed)
            recordError(Err::TifReadLock, path);
        MM_DeleteImage(image);
        return 0;
    }
    ShowProgressPercent(100);
    return image;
}

// Converts one plane into the caller's buffer, which must hold the layout's row bytes times the
// height; its size is not passed, so it cannot be checked. Returns 1 when the plane was reached
// and converted, else 0.
int32_t readSliceData(const std::string& path, const MM_VECTOR* v, void* buffer) {
    SliceFile f = openSlice(path);
    if (!f.h)
        return 0;
    ShowProgressPercent(20);
    // Tested after opening, so a file that cannot be read reports its own error even when the
    // buffer is null.
    if (!buffer) {
        recordError(Err::TifReadLock, path);
        return 0;
    }
    std::vector<uint8_t> row;
    // One plane at most goes into the buffer, whatever the file holds.
    const Walk walked = walkPlanes(f, path, v, [&](TifHandle& h) {
        readTiffPlane(h, f.layout, static_cast<uint8_t*>(buffer), row);
    });
    return walked == Walk::Taken ? 1 : 0;
}

// A null position selects the first plane. The result is a copy, so the caller's vector stays
// untouched.
MM_VECTOR originIfNull(const MM_VECTOR* v) {
    return v ? *v : MM_VECTOR{};
}

} // namespace
} // namespace imgio

// C entry: exceptions stop here and become a recorded error with a 0 handle. Because the catch
// swallows them, EndBusy is reached on each path and stays paired with BeginBusy.
extern "C" IMGIO_API MM_IMAGE_HANDLE ReadTIFSlice(const char* path, MM_VECTOR* position) {
    imgio::BeginBusy();
    MM_IMAGE_HANDLE image = 0;
    try {
        const MM_VECTOR v = imgio::originIfNull(position);
        image = imgio::readSlice(path ? path : "", &v);
    } catch (...) {
        imgio::recordError(imgio::Err::TifReadAlloc, path ? path : "");
    }
    imgio::EndBusy();
    return image;
}

// Same frame as ReadTIFSlice; result is assigned only when readSliceData returns, so an exception
// leaves it 0.
extern "C" IMGIO_API int32_t ReadTIFSliceData(const char* path, MM_VECTOR* position, void* buffer) {
    imgio::BeginBusy();
    int32_t result = 0;
    try {
        const MM_VECTOR v = imgio::originIfNull(position);
        result = imgio::readSliceData(path ? path : "", &v, buffer);
    } catch (...) {
        imgio::recordError(imgio::Err::TifReadAlloc, path ? path : "");
    }
    imgio::EndBusy();
    return result;
}

// A TIFF file of one plane read straight into a leaf of an image another
// reader builds (a series' stack): the plane, stamp and progress ReadTIF
// gives the file, without an image of the file's own to create, fill, copy
// out of and delete.
#include "file_progress.h"
#include "last_error.h"
#include "progress.h"
#include "tiff_readers.h"

#include <cstring>

namespace imgio {
namespace {

// Whether ReadTIF makes an image of one plane of the image's shape and
// type from the directory, its plane filling a whole leaf.
bool planeFitsLeaf(const TiffImageLayout& layout, MM_IMAGE_HANDLE image) {
    const uint32_t width = layout.sizes.Position[0], height = layout.sizes.Position[1];
    return layout.refusal == LayoutRefusal::None && layout.planes == 1 &&
           layout.type == MM_GetImageType(image) && width == MM_GetSize(image, 0) &&
           height == MM_GetSize(image, 1) &&
           uint64_t{layout.leafRowBytes} * height == MM_GetLeafSize(image);
}

// The stamp ReadTIF leaves on the file's only leaf: the file's own, else
// the new leaf's, whose position is zero everywhere.
MM_STAMP planeStamp(const TifDirectory& d) {
    MM_STAMP stamp{};
    if (d.mmStamp.size() == kMMStampSize)
        std::memcpy(&stamp, d.mmStamp.data(), sizeof stamp);
    return stamp;
}

TiffLeafRead readIntoLeaf(const std::string& path, MM_IMAGE_HANDLE image, const MM_VECTOR& at) {
    if (IsAbortRequested())
        return TiffLeafRead::Declined;
    TifPtr h(TIFOpen(path.c_str()));
    if (!h)
        return TiffLeafRead::Declined;
    const TiffImageLayout layout = decideTiffLayout(h->dir);
    if (!planeFitsLeaf(layout, image) || !tiffDataFits(*h, layout))
        return TiffLeafRead::Declined;

    const bool ownsProgress = beginTiffFileProgress();
    FileProgressEnd progressEnd{ownsProgress};
    if (IsAbortRequested()) {
        recordError(Err::TifReadCancelledBare);
        return TiffLeafRead::Failed;
    }
    std::vector<uint8_t> row;
    leaffill::LeafWrites writes;
    const bool stored = storeTiffPlane(*h, layout, image, at, true, writes, row);
    if (!writes.finish() || !stored) {
        recordError(Err::TifReadLock, path);
        return TiffLeafRead::Failed;
    }
    const MM_STAMP stamp = planeStamp(h->dir);
    MM_SetStamp(image, &stamp, at);
    NextImageProgress();
    return TiffLeafRead::Stored;
}

} // namespace

TiffLeafRead ReadTIFPlaneIntoLeaf(const std::string& path, MM_IMAGE_HANDLE image,
                                  const MM_VECTOR& at) {
    BeginBusy();
    TiffLeafRead result = TiffLeafRead::Failed;
    try {
        HeaderCopyScope scope;
        result = readIntoLeaf(path, image, at);
    } catch (...) {
        recordError(Err::TifReadAlloc, path);
    }
    EndBusy();
    return result;
}

} // namespace imgio

// WriteTIF: a whole image into one file, a directory per plane in leaf
// order, with the header, comment, user field, channel records and stamps.
#include "progress.h"
#include "save_services.h"
#include "tiff_directory_setup.h"
#include "tiff_write_planes.h"

#include "imgio/imgio.h"

namespace imgio {
namespace {

// Saves each plane of an image as a directory of its own in one TIFF. The tags that describe the
// whole image are set once before the loop; each pass then sets the plane's stamp, fields and
// colour map, which must be on the handle before writeLeafPlane writes the directory. An early
// return leaves deleting the partial file to TiffOutFile.
int32_t writeWholeImage(const std::string& path, MM_IMAGE_HANDLE image) {
    const int32_t type = MM_GetImageType(image);
    if (!tiffWritableType(type)) {
        recordUnwritableType(type, path);
        return 0;
    }
    CreatePathFolders(path);
    ShowProgressPercent(0);
    if (IsAbortRequested()) {
        recordError(Err::TifSaveCancelled, path);
        return 0;
    }
    ShowProgressText("Saving TIFF file");
    TiffOutFile file;
    if (!file.create(path, Err::TifWriteCantOpen))
        return 0;
    TifHandle& h = file.h();
    TIFDefaultDirectory(h);
    const auto header = headerForFile(image);
    TIFSetTag(&h, 34361, static_cast<const void*>(header.data()));
    const std::string comment = imageComment(image);
    if (!comment.empty())
        TIFSetTag(&h, 270, comment.c_str());
    const std::vector<uint8_t> user = imageUserField(image);
    if (!user.empty())
        TIFSetTag(&h, 34386, static_cast<const void*>(user.data()),
                  static_cast<uint32_t>(user.size()));
    SetMMExtraAll(&h, image);
    MM_VECTOR sizes{};
    for (int d = 0; d < 10; ++d)
        sizes.Position[d] = std::max<uint32_t>(MM_GetSize(image, d), 1);
    const uint32_t planes = MM_CalculateVectorLength(sizes);
    SetDirectoryFields(image, &h);
    // Declared after file, so on an early return the pipeline is destroyed before the file is
    // closed and deleted.
    PlanePipeline ahead(planes, leafPartsInOrder(image, sizes),
                        leafPartsToFileInOrder(image, sizes));
    MM_VECTOR at{};
    bool cancelled = false;
    for (uint32_t index = 0; index < planes; ++index) {
        // Acts on an abort seen after the previous plane. One that arrives during the last plane
        // is not acted on, and the finished file stands.
        if (cancelled) {
            recordError(Err::TifWriteSaveCancelled, path);
            return 0;
        }
        MM_CalculateIndexVector(index, &at, &sizes);
        at.Position[0] = at.Position[1] = 0;
        setPlaneStamp(h, image, at);
        SetDirectoryFields(image, &h);
        // The value 2 marks a page of a multi-page file.
        if (index > 0)
            TIFSetTag(&h, 254, 2);
        // Photometric 2 is RGB, which has no colour map.
        if (h.dir.photometric != 2)
            SetColorMapAt(&h, image, at);
        switch (writeLeafPlane(h, image, at, {&ahead, index})) {
        case PlaneFailure::None:
            break;
        case PlaneFailure::Lock:
            recordError(Err::TifWriteLock, path);
            return 0;
        default:
            recordError(Err::TifWriteError, path);
            return 0;
        }
        showPlaneProgress(index, planes);
        cancelled = IsAbortRequested() != 0;
    }
    if (!file.close()) {
        recordError(Err::TifWriteError, path);
        return 0;
    }
    ShowProgressPercent(100);
    return 1;
}

} // namespace
} // namespace imgio

// Nothing thrown by the save crosses the C interface: it is recorded as TifWriteAlloc and gives 0.
// A null path is handled as an empty one.
extern "C" IMGIO_API int32_t WriteTIF(const char* path, MM_IMAGE_HANDLE image) {
    imgio::BeginBusy();
    int32_t result = 0;
    try {
        result = imgio::writeWholeImage(path ? path : "", image);
    } catch (...) {
        imgio::recordError(imgio::Err::TifWriteAlloc, path ? path : "");
    }
    imgio::EndBusy();
    return result;
}

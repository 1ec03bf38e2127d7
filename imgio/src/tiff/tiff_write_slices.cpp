// The TIFF members of the ND slice family: one 8/24-bit file per plane as
// the display shows it (grey planes through their channel's LUT as palette
// images), plain or with LZW, with their region writers and pretests.
#include "progress.h"
#include "region_writer.h"
#include "save_services.h"
#include "tiff_directory_setup.h"
#include "tiff_slices.h"
#include "tiff_write_planes.h"

#include "imgio/imgio.h"

namespace imgio {
namespace {

// Saves planes as the display shows them, one TIFF per plane, with or without LZW. Both exported
// forms end in writeDisplayPlane: the plain one directly, the LZW one by setting the shared flag
// and then calling the plain one. The region writers and pretests pass the record from tiffMember
// to the common region code, which gets the single-plane writer as a function pointer. The flag
// therefore has to be set around each single write.
int32_t writeDisplayPlane(const std::string& path, MM_IMAGE_HANDLE image,
                          const MM_VECTOR& position) {
    const int32_t type = MM_GetImageType(image);
    if (!tiffWritableType(type)) {
        recordUnwritableType(type, path);
        return 0;
    }
    CreatePathFolders(path);
    TiffOutFile file;
    if (!file.create(path, Err::TifWriteCantOpen))
        return 0;
    TifHandle& h = file.h();
    TIFDefaultDirectory(h);
    SetDirectoryFieldsAt(image, &h, position);
    // Tag 339 is the sample format and 1 means unsigned integer: the stored samples are display
    // values, even when the source plane is float.
    TIFSetTag(&h, 339, 1);
    const std::string comment = imageComment(image);
    if (!comment.empty())
        TIFSetTag(&h, 270, comment.c_str());
    setBitmapDirectoryFields(h, image);
    switch (writeBitmapPlane(h, image, position)) {
    case PlaneFailure::None:
        break;
    case PlaneFailure::Lock:
        recordError(Err::TifWriteLock, path);
        return 0;
    default:
        recordError(Err::TifWriteError, path);
        return 0;
    }
    if (!file.close()) {
        recordError(Err::TifWriteError, path);
        return 0;
    }
    return 1;
}

// Sets the LZW flag for the length of one call.
struct LzwScope {
    // Initialised before the constructor body runs, so it holds the flag's earlier value. Nested
    // scopes thus unwind correctly: the inner one puts back 1, the outer one the original.
    int32_t saved = tifLzwFlag();
    LzwScope() { tifLzwFlag() = 1; }
    ~LzwScope() { tifLzwFlag() = saved; }
    // A copy would restore the flag a second time, possibly while another scope still needs it.
    LzwScope(const LzwScope&) = delete;
    LzwScope& operator=(const LzwScope&) = delete;
};

// Declared ahead because tiffMember takes its address before the definition.
int32_t writeDisplayPlaneLzw(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);

int32_t writeDisplayPlaneExport(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    return WriteNDTIFSlices(path, image, position);
}

// The plain and LZW members share title, texts and error code; only the write function differs.
SliceMember tiffMember(bool lzw) {
    SliceMember m;
    m.write = lzw ? writeDisplayPlaneLzw : writeDisplayPlaneExport;
    m.title = "Saving individual TIFF files";
    m.reportsTwenty = true;
    m.texts = PretestTexts::B;
    m.cantOpen = Err::TifWriteCantOpen;
    return m;
}

int32_t writeDisplayPlaneLzw(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    // Must live until the call has returned: the directory and the pixels are written inside it,
    // and the destructor then restores the flag on every way out.
    const LzwScope lzw;
    return WriteNDTIFSlices(path, image, position);
}

} // namespace

int32_t WriteNDTIFLZWSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    return writeDisplayPlaneLzw(path, image, position);
}

int32_t FM_WriteNDTIFLZWSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                               int32_t lutDim) {
    // The region is dereferenced below, so null ends here with 0 and no file is touched.
    if (!region)
        return 0;
    return guardedTiffWrite(path, [&](const std::string& p) {
        return writeRegionSlices(tiffMember(true), p, image, *region, lutDim);
    });
}

// Only the path and the region are looked at; image and LUT dimension are accepted to match the
// writer's parameters. A null path is passed on as an empty string.
int32_t FM_PretestWriteNDTIFLZWSlices(const char* path, MM_IMAGE_HANDLE, MM_NDROI* region,
                                      int32_t) {
    if (!region)
        return 0;
    return pretestRegionSlices(tiffMember(true), path ? path : "", *region);
}

} // namespace imgio

extern "C" IMGIO_API int32_t WriteNDTIFSlices(const char* path, MM_IMAGE_HANDLE image,
                                              MM_VECTOR* position) {
    // Checked before the lambda dereferences it; the LZW form relies on this check too.
    if (!position)
        return 0;
    return imgio::guardedTiffWrite(
        path, [&](const std::string& p) { return imgio::writeDisplayPlane(p, image, *position); });
}

extern "C" IMGIO_API int32_t FM_WriteNDTIFSlices(const char* path, MM_IMAGE_HANDLE image,
                                                 MM_NDROI* region, int32_t lutDim) {
    if (!region)
        return 0;
    return imgio::guardedTiffWrite(path, [&](const std::string& p) {
        return imgio::writeRegionSlices(imgio::tiffMember(false), p, image, *region, lutDim);
    });
}

extern "C" IMGIO_API int32_t FM_PretestWriteNDTIFSlices(const char* path, MM_IMAGE_HANDLE,
                                                        MM_NDROI* region, int32_t) {
    if (!region)
        return 0;
    return imgio::pretestRegionSlices(imgio::tiffMember(false), path ? path : "", *region);
}

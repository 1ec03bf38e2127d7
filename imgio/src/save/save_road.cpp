// FM_WriteImage's checks around the writer of a save type: the 2000 MiB
// limit of formats that cannot split, free space, the questions before a
// format loses planes, dated sub-folders and the description file.
#include "save_road.h"

#include "image_description.h"
#include "last_error.h"
#include "save_estimate.h"
#include "save_free_space.h"
#include "save_services.h"
#include "save_types.h"
#include "save_warnings.h"

#include "imgio/imgio.h"
#include "platform/msgbox.h"

#include <cstring>

namespace imgio {

namespace {

constexpr UINT kSaveRoadBox = MB_ICONWARNING | MB_TASKMODAL;

// These types skip the size limit in saveRoadWriteImage; the others are refused when their largest
// file would exceed it.
bool saveRoadSplitsItself(int32_t saveExt) {
    return saveExt == 7 || saveExt == 8 || saveExt == 14;
}

bool saveRoadUsesDatedFolder(int32_t saveExt) {
    return saveExt == 12 || saveExt == 13 || saveExt == 14 || saveExt == 16;
}

// The split saves write their own description file.
bool saveRoadWritesDescription(int32_t saveExt) {
    return saveExt != 7 && saveExt != 14;
}

// Clears the use-last-options flag however the write ends.
struct SaveRoadUseLastOptionsEnd {
    ~SaveRoadUseLastOptionsEnd() { useLastSaveOptions() = 0; }
};

// The order matters: size, space, question and writer lookup all come before the path is changed,
// so a refusal at one of them leaves the caller's file name as it was.
int32_t saveRoadWriteImage(char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image) {
    // A length of 256 means that the buffer has no terminator. Everything after this reads it as a
    // C string, and the error text takes a bounded view of 255 characters for the same reason.
    if (::strnlen(fileName, 256) == 256) {
        recordError(Err::CantOpenFile, std::string_view(fileName, 255));
        return 0;
    }
    uint64_t fileBytes = 1, totalBytes = 1;
    EstimateSaveSize(image, saveExt, &fileBytes, &totalBytes);
    // The limit itself still passes: a plane of 1024 x 1024 at 2 bytes is 2097152 bytes, so 1000
    // planes in one file are accepted and 1001 are refused. This refusal records no error code;
    // the box is the only report.
    if (!saveRoadSplitsItself(saveExt) && fileBytes > kLargestSingleFile) {
        platform::ShowMessageBox(
            "File Manager cannot save file whose size is greater than 2GB!\n      You can save "
            "as single image TIFF files to reduce the file size.",
            "Error", MB_OK | kSaveRoadBox);
        return 0;
    }
    // When the system cannot tell the free space the save goes ahead. An estimate equal to the
    // free bytes is already refused.
    const std::optional<uint64_t> freeBytes = freeSpaceQuery()(fileName);
    if (freeBytes && totalBytes >= *freeBytes) {
        platform::ShowMessageBox("Not enough disk space for saving the total image!", "Error",
                                 MB_OK | kSaveRoadBox);
        return 0;
    }
    // An empty text means that there is nothing to ask. Any answer but OK ends the save with 0 and
    // no error code.
    const std::string question = sliceLossText(saveDimensionsOf(image), saveExt);
    if (!question.empty() &&
        platform::ShowMessageBox(question, "Save Image", MB_OKCANCEL | kSaveRoadBox) != IDOK)
        return 0;
    const ImageWriter writer = saveTypeRow(saveExt).whole;
    if (!writer) {
        recordError(Err::Unsupported);
        return 0;
    }
    // The path is changed in place, so the writer and the description file below both use the
    // dated one.
    if (saveRoadUsesDatedFolder(saveExt) && !MakeDatedFolderPath(fileName)) {
        recordError(Err::CantOpenFile, fileName);
        return 0;
    }
    const int32_t result = writer(fileName, image);
    // Only a result of 1 counts as success. The answer of saveImageHeader is dropped, so a failed
    // description does not turn a written image into a failed save.
    if (result == 1 && saveRoadWritesDescription(saveExt))
        saveImageHeader(fileName, image, saveExt);
    return result;
}

using SaveRoadRegionWriter = RegionWriter SaveTypeRow::*;

// Shared body of writeNDImageSlices and writeNDImage: `which` points to the member of SaveTypeRow
// to call. Unlike writeImage, this asks no questions and makes no estimate of size or free space.
int32_t saveRoadWriteRegion(const char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image,
                            MM_NDROI* region, int32_t lutDim, SaveRoadRegionWriter which) {
    const SaveRoadUseLastOptionsEnd flagEnd;
    resetLastError();
    if (!checkSaveRegion(image, region))
        return 0;
    const RegionWriter writer = saveTypeRow(saveExt).*which;
    if (!writer) {
        recordError(Err::Unsupported);
        return 0;
    }
    const int32_t result = writer(fileName, image, region, lutDim);
    if (result == 1)
        saveImageHeader(fileName, image, saveExt);
    return result;
}

// Does not clear the use-last-options flag itself, as the write calls do on leaving, so a pretest
// does not use up the flag before its write.
int32_t saveRoadPretestRegion(const char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image,
                              MM_NDROI* region, int32_t lutDim, SaveRoadRegionWriter which) {
    resetLastError();
    if (!checkSaveRegion(image, region))
        return 0;
    // Kontron files have no numbered-file pretest: the answer is "no" with
    // nothing to report.
    if (saveExt == FM_SAVE_KTN && which == &SaveTypeRow::slicesPretest)
        return 0;
    const RegionWriter pretest = saveTypeRow(saveExt).*which;
    if (!pretest) {
        recordError(Err::Unsupported);
        return 0;
    }
    return pretest(fileName, image, region, lutDim);
}

} // namespace

int32_t checkSaveRegion(MM_IMAGE_HANDLE image, const MM_NDROI* region) {
    // A null region skips the loop and is reported as an invalid region too.
    bool valid = region != nullptr;
    for (int d = 0; valid && d < 10; ++d) {
        const uint32_t last = MM_GetSize(image, d) - 1;
        const uint32_t start = region->v_StartIndex.Position[d];
        const uint32_t end = region->v_EndIndex.Position[d];
        // Both ends are inclusive: a size of 512 allows 0 to 511, and start equal to end selects a
        // single index.
        valid = start <= last && end <= last && end >= start;
    }
    if (!valid)
        recordError(Err::InvalidRoi);
    return valid ? 1 : 0;
}

int32_t writeImage(char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image) {
    // Declared ahead of the null check so that the flag is cleared on that return as well.
    const SaveRoadUseLastOptionsEnd flagEnd;
    resetLastError();
    if (!fileName)
        return 0;
    // Exceptions end here and become a plain 0, so they do not travel out through the C export.
    try {
        return saveRoadWriteImage(fileName, saveExt, image);
    } catch (...) {
        return 0;
    }
}

int32_t saveImageHeader(const char* fileName, MM_IMAGE_HANDLE image, int32_t saveType) {
    // Accepts 1 to 14 and 16, the types that have a whole-image writer in the table. The type
    // serves only as this gate; WriteTextHeader is not given it.
    if (!fileName || saveType < 1 || saveType > 16 || saveType == 15)
        return 0;
    try {
        return WriteTextHeader(fileName, image);
    } catch (...) {
        return 0;
    }
}

int32_t writeNDImageSlices(const char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image,
                           MM_NDROI* region, int32_t lutDim) {
    return saveRoadWriteRegion(fileName, saveExt, image, region, lutDim, &SaveTypeRow::slices);
}

// Few types have a stack writer; for the rest, such as 1, the answer is 0 with the Unsupported
// code.
int32_t writeNDImage(const char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image, MM_NDROI* region,
                     int32_t lutDim) {
    return saveRoadWriteRegion(fileName, saveExt, image, region, lutDim, &SaveTypeRow::stack);
}

int32_t pretestWriteNDImageSlices(const char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image,
                                  MM_NDROI* region, int32_t lutDim) {
    return saveRoadPretestRegion(fileName, saveExt, image, region, lutDim,
                                 &SaveTypeRow::slicesPretest);
}

int32_t pretestWriteNDImage(const char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image,
                            MM_NDROI* region, int32_t lutDim) {
    return saveRoadPretestRegion(fileName, saveExt, image, region, lutDim,
                                 &SaveTypeRow::stackPretest);
}

} // namespace imgio

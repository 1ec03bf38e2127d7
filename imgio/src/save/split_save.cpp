// FM_CheckImageDimsToSplit(2), FM_SaveSplitImage(2) and the part writer
// recursion.
#include "split_save.h"

#include "file_progress.h"
#include "image_description.h"
#include "last_error.h"
#include "save_services.h"

#include "imgio/imgio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace imgio {

namespace {

// Files along one split dimension: its size, or its time points in blocks.
int32_t splitFilesAlong(EExtractDim d, int32_t size, int32_t framesTime, int32_t framesTime1) {
    // Chooses and writes split TIFF saves. checkImageDimsToSplit turns a size limit into a
    // SplitChoice, and saveSplitImage takes such a choice, checks the path and the longest part
    // name, sets up the progress counts and starts WriteSplitParts. That recursion goes one axis
    // deeper per call, narrowing a shared region and lengthening the name until it writes a file.
    // The exported functions wrap these two steps for callers that pass flags and frame counts one
    // by one, and turn exceptions into 0.
    if (d == edTime)
        return (size + framesTime - 1) / framesTime;
    if (d == edTime1)
        return (size + framesTime1 - 1) / framesTime1;
    return size;
}

std::string splitSuffixed(EExtractDim d, const std::string& name, int32_t counter) {
    // The first call only measures the text. The buffer needs one character more for the
    // terminator, which the resize below takes off again.
    const int n = std::snprintf(nullptr, 0, splitSuffixPattern(d), name.c_str(), int(counter));
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), splitSuffixPattern(d), name.c_str(), int(counter));
    out.resize(size_t(n));
    return out;
}

// The longest part name: every counter grows, so the last file's name is
// the longest.
std::string splitLastPartName(const std::string& base, const TExtractImageDimensions& dims,
                              const TImageExtractSelection& selection, int32_t framesTime,
                              int32_t framesTime1) {
    std::string name = base;
    for (int d = 0; d < kExtractDimCount; ++d) {
        int16_t index = 0;
        int32_t size = 1;
        if (!selection.IsSplit(EExtractDim(d)) || !dims.GetDimInfo(EExtractDim(d), &index, &size))
            continue;
        // Counters start at 0, so the last one is the file count less 1: four blocks of time
        // points end in "_t0003".
        name = splitSuffixed(EExtractDim(d), name,
                             splitFilesAlong(EExtractDim(d), size, framesTime, framesTime1) - 1);
    }
    return name + ".tif";
}

} // namespace

SplitChoice checkImageDimsToSplit(uint64_t limit, MM_IMAGE_HANDLE image, int32_t saveType) {
    const TExtractImageDimensions dims(image);
    TImageExtractSelection selection(dims);
    SplitChoice choice;
    // When no split fits, the search has gone through every axis, so the flags copied below mark
    // all the present ones as split. Callers must look at fits before using them.
    choice.fits = ChooseSplitDims(EstimateSplitSize(image, saveType), limit, dims, selection, 0,
                                  choice.framesTime, choice.framesTime1) == 1;
    for (int d = 0; d < kExtractDimCount; ++d)
        choice.split[d] = selection.IsSplit(EExtractDim(d));
    return choice;
}

std::string splitBaseName(const std::string& path) {
    for (const char* ending : {".tif", ".tiff"}) {
        const size_t n = std::strlen(ending);
        if (path.size() >= n && strcasecmp(path.c_str() + path.size() - n, ending) == 0)
            return path.substr(0, path.size() - n);
    }
    return path;
}

int32_t WriteSplitParts(MM_IMAGE_HANDLE image, MM_NDROI& region, const std::string& name,
                        int32_t saveType, const TExtractImageDimensions& dims,
                        const TImageExtractSelection& selection, int depth, int32_t framesTime,
                        int32_t framesTime1) {
    if (depth >= kExtractDimCount) {
        // The index moves on before the write, so it also counts a part that then fails.
        ++fileProgress().FileIndex;
        const std::string path = name + ".tif";
        int16_t wavelength = 0;
        int32_t size = 1;
        // 10 lies past the dimension indices 0..9 and tells the part writers that there is no
        // wavelength axis.
        const int32_t lutDim = dims.GetDimInfo(edWavelength, &wavelength, &size) ? wavelength : 10;
        if (saveType == FM_SAVE_TIF || saveType == FM_SAVE_TIF_LZW)
            return WriteSplitPartTIF(path.c_str(), image, &region, lutDim);
        if (saveType == FM_SAVE_TIF824)
            return WriteSplitPartTIF824(path.c_str(), image, &region, lutDim, 1);
        // Any other save type counts as a failed part, which ends the whole recursion.
        return 0;
    }
    const EExtractDim d = EExtractDim(depth);
    int16_t index = 0;
    int32_t s = 1;
    // An unsplit axis adds nothing to the name and keeps the bounds that saveSplitImage got from
    // MM_InitBoundaries.
    if (!selection.IsSplit(d) || !dims.GetDimInfo(d, &index, &s))
        return WriteSplitParts(image, region, name, saveType, dims, selection, depth + 1,
                               framesTime, framesTime1);
    int32_t result = 0;
    int32_t start = 0;
    // The counter c numbers files while start walks the axis. With 20 time points and framesTime 6
    // the blocks are 0..5, 6..11, 12..17 and 18..19; std::min clips the last one. Axes other than
    // the two time axes take one index per file.
    for (int32_t c = 0; start < s; ++c) {
        int32_t end = start;
        if (d == edTime)
            end = std::min(start + framesTime, s) - 1;
        else if (d == edTime1)
            end = std::min(start + framesTime1, s) - 1;
        // The region is shared by all levels. Each level writes only its own axis, and does so
        // before every descent, so nothing has to be put back afterwards. Both bounds are
        // inclusive.
        region.v_StartIndex.Position[index] = uint32_t(start);
        region.v_EndIndex.Position[index] = uint32_t(end);
        result = WriteSplitParts(image, region, splitSuffixed(d, name, c), saveType, dims,
                                 selection, depth + 1, framesTime, framesTime1);
        // The first failed part stops every level above it too. Parts written before it are not
        // removed here.
        if (result == 0)
            return 0;
        start = end + 1;
    }
    return result;
}

int32_t saveSplitImage(const char* path, MM_IMAGE_HANDLE image, int32_t saveType,
                       const SplitChoice& choice) {
    const TExtractImageDimensions dims(image);
    TImageExtractSelection selection(dims);
    bool anyFlag = false;
    for (int d = 0; d < kExtractDimCount; ++d) {
        // Select ignores a flag for an axis the image lacks, but anyFlag still counts it, so such
        // a save also goes into the dated folder.
        selection.Select(EExtractDim(d), choice.split[d]);
        anyFlag = anyFlag || choice.split[d];
    }
    // The count of files divides by the frames per file.
    if ((selection.IsTimeSplit() && choice.framesTime < 1) ||
        (selection.IsTime1Split() && choice.framesTime1 < 1))
        return 0;
    // At most 255 characters are accepted, which is what the strcpy into moved relies on. strnlen
    // stops after 256 characters, so a longer text is not read to its end.
    if (!path || ::strnlen(path, 256) == 256) {
        recordError(Err::CantOpenFile, path ? std::string_view(path, 255) : std::string_view());
        return 0;
    }
    char moved[256];
    std::strcpy(moved, path);
    // Only a save with a split flag moves into a dated folder; an unsplit one stays beside the
    // given path.
    if (anyFlag && !MakeDatedFolderPath(moved)) {
        recordError(Err::CantOpenFile, path);
        return 0;
    }
    const std::string base = splitBaseName(moved);
    // The longest name is checked before the first part is written, so a path that is too long
    // refuses the whole save instead of stopping it halfway.
    const std::string lastName =
        splitLastPartName(base, dims, selection, choice.framesTime, choice.framesTime1);
    if (lastName.size() > 255) {
        recordError(Err::CantOpenFile, lastName);
        return 0;
    }
    BeginFileProgress();
    int64_t files = 1;
    for (int d = 0; d < kExtractDimCount; ++d) {
        int16_t index = 0;
        int32_t size = 1;
        // The counts multiply because every combination is one file: 4 wells with 4 time blocks
        // give 16. An unsplit save keeps the 1.
        if (selection.IsSplit(EExtractDim(d)) && dims.GetDimInfo(EExtractDim(d), &index, &size))
            files *= splitFilesAlong(EExtractDim(d), size, choice.framesTime, choice.framesTime1);
    }
    fileProgress().FileCount = int32_t(files);
    MM_VECTOR sizes{};
    MM_NDROI region{};
    MM_InitBoundaries(image, &sizes, &region);
    const int32_t result = WriteSplitParts(image, region, base, saveType, dims, selection, 0,
                                           choice.framesTime, choice.framesTime1);
    // Cleared on success and failure alike, before the result is looked at.
    fileProgress().FileCount = 0;
    if (result == 1)
        WriteTextHeader(base.c_str(), image);
    return result;
}

} // namespace imgio

namespace {

// Callers may pass null for a flag they do not want.
void splitSetFlag(int32_t* out, bool value) {
    if (out)
        *out = value ? 1 : 0;
}

imgio::SplitChoice splitChoiceOf(const int32_t flags[imgio::kExtractDimCount], int32_t framesTime,
                                 int32_t framesTime1) {
    imgio::SplitChoice choice;
    // Any nonzero flag means split. The fits member stays false here, which does no harm because
    // saveSplitImage does not read it.
    for (int d = 0; d < imgio::kExtractDimCount; ++d)
        choice.split[d] = flags[d] != 0;
    choice.framesTime = framesTime;
    choice.framesTime1 = framesTime1;
    return choice;
}

} // namespace

extern "C" {

IMGIO_API int32_t FM_CheckImageDimsToSplit2(uint32_t limitLow, uint32_t limitHigh,
                                            MM_IMAGE_HANDLE image, int32_t saveType, int32_t* well,
                                            int32_t* montage, int32_t* field, int32_t* time,
                                            int32_t* wavelength, int32_t* z, int32_t* emex,
                                            int32_t* time1, int32_t* framesTime,
                                            int32_t* framesTime1) {
    try {
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. High 1 and low 0 give 4294967296.
        const uint64_t limit = (uint64_t(limitHigh) << 32) | limitLow;
        const imgio::SplitChoice c = imgio::checkImageDimsToSplit(limit, image, saveType);
        // The order must follow EExtractDim, because the loop below uses one index for both
        // arrays. The outputs are written only after the check has returned, so an exception in it
        // leaves them as the caller had them.
        int32_t* outs[imgio::kExtractDimCount] = {well,       montage, field, time,
                                                  wavelength, z,       emex,  time1};
        for (int d = 0; d < imgio::kExtractDimCount; ++d)
            splitSetFlag(outs[d], c.split[d]);
        if (framesTime)
            *framesTime = c.framesTime;
        if (framesTime1)
            *framesTime1 = c.framesTime1;
        return c.fits ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

IMGIO_API int32_t FM_CheckImageDimsToSplit(uint32_t limitLow, uint32_t limitHigh,
                                           MM_IMAGE_HANDLE image, int32_t saveType, int32_t* well,
                                           int32_t* montage, int32_t* field, int32_t* time,
                                           int32_t* wavelength, int32_t* z, int32_t* emex,
                                           int32_t* framesTime) {
    int32_t time1 = 0, framesTime1 = 1;
    return FM_CheckImageDimsToSplit2(limitLow, limitHigh, image, saveType, well, montage, field,
                                     time, wavelength, z, emex, &time1, framesTime, &framesTime1);
}

IMGIO_API int32_t FM_SaveSplitImage2(const char* path, MM_IMAGE_HANDLE image, int32_t saveType,
                                     int32_t well, int32_t montage, int32_t field, int32_t time,
                                     int32_t wavelength, int32_t z, int32_t emex, int32_t time1,
                                     int32_t framesTime, int32_t framesTime1) {
    try {
        // Again in EExtractDim order: swapping two entries would split along the wrong axis.
        const int32_t flags[imgio::kExtractDimCount] = {well,       montage, field, time,
                                                        wavelength, z,       emex,  time1};
        return imgio::saveSplitImage(path, image, saveType,
                                     splitChoiceOf(flags, framesTime, framesTime1));
    } catch (...) {
        // An exception skips the reset inside saveSplitImage, so the count is cleared here.
        imgio::fileProgress().FileCount = 0;
        return 0;
    }
}

IMGIO_API int32_t FM_SaveSplitImage(const char* path, MM_IMAGE_HANDLE image, int32_t saveType,
                                    int32_t well, int32_t montage, int32_t field, int32_t time,
                                    int32_t wavelength, int32_t z, int32_t emex,
                                    int32_t framesTime) {
    // Passing 0 and 1 for the second time axis leaves it unsplit, so each part holds all of it.
    return FM_SaveSplitImage2(path, image, saveType, well, montage, field, time, wavelength, z,
                              emex, 0, framesTime, 1);
}

} // extern "C"

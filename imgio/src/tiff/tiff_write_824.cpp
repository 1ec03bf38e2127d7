// 8/24-bit files, one per plane, as the display shows the planes: of a
// region (WriteTIF824Files), of the whole image (WriteTIF824BIT), and of
// the whole image as one-plane split parts (WriteTIF_824bit_singles).
#include "file_progress.h"
#include "progress.h"
#include "save_services.h"
#include "slice_numbering.h"
#include "tiff_singles_naming.h"
#include "tiff_write_planes.h"

#include "imgio/imgio.h"

namespace imgio {
namespace {

// Writes each selected plane of an image to a file of its own, named from a base path and the
// plane's position. Dimensions 0 and 1 form the plane, and 2 to 9 select the file. write824Files
// steps a position through a region, while write824Singles counts through the whole image and
// passes on one-plane regions. The exported functions run these loops inside guardedTiffWrite.
int32_t write824Files(const std::string& path, MM_IMAGE_HANDLE image, const MM_NDROI& region) {
    ShowProgressPercent(0);
    if (IsAbortRequested())
        return 0;
    ShowProgressText("Saving individual TIFF files");
    std::string base, extension;
    if (!splitPathForNumbering(path, base, extension))
        base = path;
    MM_VECTOR extents{};
    for (int d = 0; d < 10; ++d) {
        const uint32_t s = region.v_StartIndex.Position[d], e = region.v_EndIndex.Position[d];
        // End indices are inclusive, so 3 to 5 gives 3. An end before its start counts as 1
        // instead of wrapping.
        extents.Position[d] = e < s ? 1 : e - s + 1;
    }
    const DimSuffixes suffixes = dimSuffixesOf(image, extents);
    ShowProgressPercent(20);
    MM_VECTOR sizes = extents;
    // With width and height set to 1 the product counts planes: 512 x 512 x 3 x 4 gives 12.
    sizes.Position[0] = sizes.Position[1] = 1;
    const uint32_t planes = MM_CalculateVectorLength(sizes);
    MM_VECTOR at = region.v_StartIndex;
    for (uint32_t count = 0; count < planes; ++count) {
        const std::string name = singlesName(base, suffixes, at);
        char text[64];
        std::snprintf(text, sizeof text, "saving image %u of %u", count, planes);
        // Preparation takes the first 20 percent; with 10 planes, count 5 shows 20 + 80 x 5 / 10 =
        // 60.
        ShowProgressPercent(static_cast<int>(20 + 80ull * count / planes));
        ShowProgressText(text);
        // An abort between planes still ends with 100 percent and a return of 1, unlike the one
        // before any work, which returns 0.
        if (IsAbortRequested())
            break;
        if (!WriteNDTIFSlices(name.c_str(), image, &at))
            return 0;
        if (!MM_IncrementVector(&at, &region))
            break;
    }
    ShowProgressPercent(100);
    return 1;
}

MM_NDROI wholeImage(MM_IMAGE_HANDLE image) {
    MM_NDROI r{};
    for (int d = 0; d < 10; ++d) {
        // A size of 0 counts as 1, so that the inclusive end does not wrap below zero.
        const uint32_t size = std::max<uint32_t>(MM_GetSize(image, d), 1);
        r.v_EndIndex.Position[d] = size - 1;
    }
    return r;
}

int32_t write824Singles(const std::string& path, MM_IMAGE_HANDLE image) {
    ShowProgressText("Saving TIFF files");
    MM_NDROI whole = wholeImage(image);
    MM_VECTOR sizes{};
    for (int d = 0; d < 10; ++d)
        sizes.Position[d] = d < 2 ? 1 : whole.v_EndIndex.Position[d] + 1;
    const uint32_t planes = MM_CalculateVectorLength(sizes);
    BeginFileProgress(static_cast<int32_t>(planes));
    const FileProgressEnd progressEnd;
    CreatePathFolders(path);
    const std::string base = singlesBase(path);
    const DimSuffixes suffixes = dimSuffixesOf(image, sizes);
    const int32_t channelDim = MM_GetChannelDim(image);
    MM_VECTOR at{};
    for (uint32_t index = 0; index < planes; ++index) {
        if (IsAbortRequested())
            break;
        MM_CalculateIndexVector(index, &at, &sizes);
        // The part keeps the full width and height and is pinned to one index in each further
        // dimension.
        MM_NDROI one = whole;
        for (int d = 2; d < 10; ++d)
            one.v_StartIndex.Position[d] = one.v_EndIndex.Position[d] = at.Position[d];
        const std::string name = singlesName(base, suffixes, at);
        if (!WriteSplitPartTIF824(name.c_str(), image, &one, channelDim, 0))
            return 0;
        NextFileProgress();
    }
    return 1;
}

} // namespace
} // namespace imgio

extern "C" IMGIO_API int32_t WriteTIF824Files(const char* path, MM_IMAGE_HANDLE image,
                                              MM_NDROI* region, int32_t) {
    // Checked here because the callback dereferences the region.
    if (!region)
        return 0;
    return imgio::guardedTiffWrite(
        path, [&](const std::string& p) { return imgio::write824Files(p, image, *region); });
}

extern "C" IMGIO_API int32_t WriteTIF824BIT(const char* path, MM_IMAGE_HANDLE image) {
    // The region is worked out inside the callback, so that the size queries run under
    // guardedTiffWrite as well.
    return imgio::guardedTiffWrite(path, [&](const std::string& p) {
        return imgio::write824Files(p, image, imgio::wholeImage(image));
    });
}

extern "C" IMGIO_API int32_t WriteTIF_824bit_singles(char* path, MM_IMAGE_HANDLE image) {
    return imgio::guardedTiffWrite(
        path, [&](const std::string& p) { return imgio::write824Singles(p, image); });
}

// Recognising the extract dimensions and choosing the split.
#include "split_dims.h"

#include "save_estimate.h"

#include "pixel/pixel_types.h"

#include <strings.h>

namespace imgio {

// Maps an image's named dimensions to the axes a save can split along, and picks the axes to
// split. TExtractImageDimensions records index and size of each recognised axis longer than 1, and
// a TImageExtractSelection built from it starts with those axes present and unsplit.
// ChooseSplitDims then takes the estimated file size and marks axes as split until one file falls
// below the limit.
TExtractImageDimensions::TExtractImageDimensions(MM_IMAGE_HANDLE image)
    : TExtractImageDimensions(saveDimensionsOf(image), image) {}

TExtractImageDimensions::TExtractImageDimensions(const SaveDimensions& dims, MM_IMAGE_HANDLE image)
    : image_(image) {
    AddDimByName(edField, "xy", dims);
    AddDimByName(edWell, "well", dims);
    AddDimByName(edMontage, "montage", dims);
    AddDimByName(edTime, "time", dims);
    AddDimByName(edTime1, "time1", dims);
    AddDimByName(edZ, "z", dims);
    // The first name found ends the search even when its size is 1: with "wavelength" of size 1
    // and "cha" of size 3, no wavelength axis is entered.
    for (const char* name : {"wavelength", "col", "cha", "lam"})
        if (AddDimByName(edWavelength, name, dims))
            break;
    for (const char* name : {"emwavelength", "exwavelength"})
        if (AddDimByName(edEmExWavelength, name, dims))
            break;
}

bool TExtractImageDimensions::AddDimByName(EExtractDim d, const char* name,
                                           const SaveDimensions& dims) {
    for (int k = 2; k < 10; ++k) {
        if (strcasecmp(dims.names[k].c_str(), name) != 0)
            continue;
        if (dims.sizes[k] > 1)
            dims_[d] = TExtractDimInfo{int16_t(k), int32_t(dims.sizes[k])};
        return true;
    }
    return false;
}

bool TExtractImageDimensions::GetDimInfo(EExtractDim d, int16_t* index, int32_t* size) const {
    const auto it = dims_.find(d);
    if (it == dims_.end())
        return false;
    *index = it->second.index;
    *size = it->second.size;
    return true;
}

TImageExtractSelection::TImageExtractSelection(const TExtractImageDimensions& dims) {
    for (int d = 0; d < kExtractDimCount; ++d)
        sel_[d] = dims.Contains(EExtractDim(d)) ? esPresent : esAbsent;
}

bool TImageExtractSelection::Select(EExtractDim d, bool split) {
    if (sel_[d] == esAbsent)
        return false;
    sel_[d] = split ? esSplit : esPresent;
    return IsSplit(d);
}

double estimateSplitSize(int32_t pixelType, const uint32_t sizes[10], int32_t saveType) {
    const double allowance = pixel::IsColourType(pixelType) ? 1024.0 : 2048.0;
    // The leading 1.0 makes the product run in double, because the uint32_t sizes could wrap if
    // multiplied together first.
    const double plane =
        1.0 * sizes[0] * sizes[1] * savedBytesPerPixel(pixelType, saveType == 14 ? 14 : 7);
    double planes = 1;
    for (int d = 2; d < 10; ++d)
        planes *= sizes[d];
    return (allowance + plane) * planes;
}

double EstimateSplitSize(MM_IMAGE_HANDLE image, int32_t saveType) {
    uint32_t sizes[10];
    for (int d = 0; d < 10; ++d)
        sizes[d] = MM_GetSize(image, d);
    return estimateSplitSize(MM_GetImageType(image), sizes, saveType);
}

namespace {

constexpr EExtractDim kSplitSearchOrder[kExtractDimCount] = {
    edWell, edField, edTime, edTime1, edMontage, edWavelength, edZ, edEmExWavelength};

// The most frames of x bytes each that stay below the limit, 1..s-1.
int32_t splitFramesPerFile(double x, double limit, int32_t s) {
    int32_t m = 1;
    // With x = 300, a limit of 1000 and s = 10, m stops at 3, since 4 * 300 is too much. The cap
    // of s - 1 keeps a split axis in at least two files.
    while (m + 1 <= s - 1 && (m + 1) * x < limit)
        ++m;
    return m;
}

} // namespace

// Each level handles one axis and passes the reduced size on. With a limit of 1000, x = 12000, 4
// wells and 20 time points, the well split gives 3000 and the time split 150, so framesTime
// becomes 6 and the next level returns 1.
int32_t ChooseSplitDims(double x, uint64_t limit, const TExtractImageDimensions& dims,
                        TImageExtractSelection& selection, int position, int32_t& framesTime,
                        int32_t& framesTime1) {
    const double L = double(limit);
    // The size is tested before the position, so a split along the last axis still counts. A size
    // equal to the limit does not fit.
    if (L > x)
        return 1;
    if (position >= kExtractDimCount)
        return 0;
    const EExtractDim d = kSplitSearchOrder[position];
    int16_t index = 0;
    int32_t s = 1;
    if (dims.GetDimInfo(d, &index, &s)) {
        selection.Select(d, true);
        x /= s;
        // Frames are grouped only when a single frame already fits; otherwise the caller's value
        // stays and the search goes on.
        if (d == edTime && L > x)
            framesTime = splitFramesPerFile(x, L, s);
        if (d == edTime1 && L > x)
            framesTime1 = splitFramesPerFile(x, L, s);
    }
    return ChooseSplitDims(x, limit, dims, selection, position + 1, framesTime, framesTime1);
}

const char* splitSuffixPattern(EExtractDim d) {
    static const char* const kPatterns[kExtractDimCount] = {"%s_e%04d",    "%s_m%04d", "%s_f%04d",
                                                            "%s_t%04d",    "%s_w%04d", "%s_z%04d",
                                                            "%s_emex%04d", "%s_tt%04d"};
    return kPatterns[d];
}

} // namespace imgio

// The extract dimensions of split saves (wells, montage tiles, fields, time
// points, wavelengths, z planes, excitation/emission wavelengths and a
// second time axis), which of them a save splits along, and the search
// that picks them so that every file stays under a size limit.
#pragma once

#include "imagestore/imagestore.h"
#include "save_warnings.h"

#include <cstdint>
#include <map>
#include <string>

namespace imgio {

enum EExtractDim {
    edWell = 0,
    edMontage = 1,
    edField = 2,
    edTime = 3,
    edWavelength = 4,
    edZ = 5,
    edEmExWavelength = 6,
    edTime1 = 7
};
inline constexpr int kExtractDimCount = 8;

enum EExtractSelection { esAbsent = 0, esPresent = 1, esSplit = 2 };

#pragma pack(push, 1)
struct TExtractDimInfo {
    int16_t index = 0;
    int32_t size = 1;
};
#pragma pack(pop)
static_assert(sizeof(TExtractDimInfo) == 6);

// The names and sizes of an image's ten dimensions.

class TExtractImageDimensions {
public:
    explicit TExtractImageDimensions(MM_IMAGE_HANDLE image);
    explicit TExtractImageDimensions(const SaveDimensions& dims, MM_IMAGE_HANDLE image = 0);

    MM_IMAGE_HANDLE image() const { return image_; }
    bool Contains(EExtractDim d) const { return dims_.count(d) != 0; }
    bool GetDimInfo(EExtractDim d, int16_t* index, int32_t* size) const;

    bool ContainsWell() const { return Contains(edWell); }
    bool ContainsMontage() const { return Contains(edMontage); }
    bool ContainsField() const { return Contains(edField); }
    bool ContainsTime() const { return Contains(edTime); }
    bool ContainsWavelength() const { return Contains(edWavelength); }
    bool ContainsZ() const { return Contains(edZ); }
    bool ContainsEmExWavelength() const { return Contains(edEmExWavelength); }
    bool ContainsTime1() const { return Contains(edTime1); }

private:
    // Enters the first of dimensions 2..9 named exactly `name` (ASCII
    // case-insensitive) when its size is above 1; true when the name was
    // found at all, so that alternative names are not tried.
    bool AddDimByName(EExtractDim d, const char* name, const SaveDimensions& dims);

    MM_IMAGE_HANDLE image_ = 0;
    std::map<EExtractDim, TExtractDimInfo> dims_;
};

class TImageExtractSelection {
public:
    explicit TImageExtractSelection(const TExtractImageDimensions& dims);

    bool IsPresent(EExtractDim d) const { return sel_[d] != esAbsent; }
    bool IsSplit(EExtractDim d) const { return sel_[d] == esSplit; }
    EExtractSelection Get(EExtractDim d) const { return sel_[d]; }
    // For a present dimension sets split or present and gives IsSplit; an
    // absent one stays absent (false).
    bool Select(EExtractDim d, bool split);

    bool SelectWell(bool split) { return Select(edWell, split); }
    bool SelectMontage(bool split) { return Select(edMontage, split); }
    bool SelectField(bool split) { return Select(edField, split); }
    bool SelectTime(bool split) { return Select(edTime, split); }
    bool SelectWavelength(bool split) { return Select(edWavelength, split); }
    bool SelectZ(bool split) { return Select(edZ, split); }
    bool SelectEmExWavelength(bool split) { return Select(edEmExWavelength, split); }
    bool SelectTime1(bool split) { return Select(edTime1, split); }
    bool IsWellSplit() const { return IsSplit(edWell); }
    bool IsMontageSplit() const { return IsSplit(edMontage); }
    bool IsFieldSplit() const { return IsSplit(edField); }
    bool IsTimeSplit() const { return IsSplit(edTime); }
    bool IsWavelengthSplit() const { return IsSplit(edWavelength); }
    bool IsZSplit() const { return IsSplit(edZ); }
    bool IsEmExWavelengthSplit() const { return IsSplit(edEmExWavelength); }
    bool IsTime1Split() const { return IsSplit(edTime1); }

private:
    EExtractSelection sel_[kExtractDimCount] = {};
};

// Bytes of the whole image as one TIFF file of the save type: the pixels
// and an allowance per plane for its directory.
double estimateSplitSize(int32_t pixelType, const uint32_t sizes[10], int32_t saveType);
double EstimateSplitSize(MM_IMAGE_HANDLE image, int32_t saveType);

// The search: splits along the extract dimensions in their fixed order
// until a file of `x` bytes falls below the limit; 1 when it does. The
// frames per file of the time axes are set where they are split.
int32_t ChooseSplitDims(double x, uint64_t limit, const TExtractImageDimensions& dims,
                        TImageExtractSelection& selection, int position, int32_t& framesTime,
                        int32_t& framesTime1);

// The file name suffix of each extract dimension, in EExtractDim order.
const char* splitSuffixPattern(EExtractDim d);

} // namespace imgio

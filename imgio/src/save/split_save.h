// Split saves: a multi-dimensional image written as several TIFF files,
// one per combination of the indices of its split extract dimensions.
#pragma once

#include "split_dims.h"

#include <cstdint>
#include <string>

namespace imgio {

struct SplitChoice {
    bool split[kExtractDimCount] = {};
    int32_t framesTime = 1;
    int32_t framesTime1 = 1;
    bool fits = false;
};

SplitChoice checkImageDimsToSplit(uint64_t limit, MM_IMAGE_HANDLE image, int32_t saveType);

// The path without a final ".tif" or ".tiff" (any case); other endings stay.
std::string splitBaseName(const std::string& path);

// Writes the parts and, when all were written, the description file.
int32_t saveSplitImage(const char* path, MM_IMAGE_HANDLE image, int32_t saveType,
                       const SplitChoice& choice);

// The recursion over the extract dimensions in EExtractDim order: each
// split dimension's index (or block of time points) goes into the region
// and the name, and every leaf is one file.
int32_t WriteSplitParts(MM_IMAGE_HANDLE image, MM_NDROI& region, const std::string& name,
                        int32_t saveType, const TExtractImageDimensions& dims,
                        const TImageExtractSelection& selection, int depth, int32_t framesTime,
                        int32_t framesTime1);

} // namespace imgio

// The save road behind the exported write calls: a record's file name (a
// 256-character buffer the road may move into a dated sub-folder) and its
// save type, the image, and for the region calls the region and lutDim.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>

namespace imgio {

inline constexpr uint64_t kLargestSingleFile = 0x7D000000; // 2000 MiB

int32_t writeImage(char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image);
int32_t saveImageHeader(const char* fileName, MM_IMAGE_HANDLE image, int32_t saveType);

int32_t writeNDImageSlices(const char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image,
                           MM_NDROI* region, int32_t lutDim);
int32_t writeNDImage(const char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image, MM_NDROI* region,
                     int32_t lutDim);
int32_t pretestWriteNDImageSlices(const char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image,
                                  MM_NDROI* region, int32_t lutDim);
int32_t pretestWriteNDImage(const char* fileName, int32_t saveExt, MM_IMAGE_HANDLE image,
                            MM_NDROI* region, int32_t lutDim);

// 1 when every index of the region lies inside the image and no end is
// below its start; else records code 8 and gives 0.
int32_t checkSaveRegion(MM_IMAGE_HANDLE image, const MM_NDROI* region);

} // namespace imgio

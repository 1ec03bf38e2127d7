// The TIFF members of the ND slice family that are not exported, and the
// conversion of a plane to display bytes.
#pragma once

#include "imagestore/imagestore.h"
#include "platform/global_memory.h"

namespace imgio {

int32_t WriteNDTIFLZWSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);
int32_t FM_WriteNDTIFLZWSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                               int32_t lutDim);
int32_t FM_PretestWriteNDTIFLZWSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim);

} // namespace imgio

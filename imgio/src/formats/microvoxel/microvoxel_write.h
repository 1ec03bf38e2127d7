// The Micro Voxel writers' common part, shared with the stack writer.
#pragma once

#include "microvoxel_format.h"
#include "microvoxel_frames.h"

#include <string>

namespace imgio {

// Creates the file and writes header, colour table and frames; the width,
// height, frame count and x and y resolution of `fields` come from the
// image. With `progress` the multi-file counters advance.
int32_t mvxWriteFrames(const std::string& path, MM_IMAGE_HANDLE image, const MvxFrameRun& run,
                       MvxWriteFields fields, bool progress);

// WriteNDMVX: the region stacked along its first dimension that spans
// more than one entry (dimension 2 when none does).
int32_t mvxWriteRegion(const std::string& path, MM_IMAGE_HANDLE image, const MM_NDROI& region);

// The stack dimension of WriteNDMVXStacks: the first of 2..9 with more
// than one entry (dimension 2 when none has), or the next one when that is
// lutDim.
int32_t mvxStackDimension(const MM_NDROI& region, int32_t lutDim);

} // namespace imgio

#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>

namespace imgio {

// The readers of one open type. A null whole-file reader means the open
// road refuses the type (code 4); the slice road uses the slice reader, or
// the whole-file reader when sliceReadsWhole, and refuses it otherwise.
using WholeFileReader = MM_IMAGE_HANDLE (*)(const char* path);
using SliceReader = MM_IMAGE_HANDLE (*)(const char* path, MM_VECTOR* position);

struct OpenTypeRow {
    WholeFileReader whole = nullptr;
    SliceReader slice = nullptr;
    bool sliceReadsWhole = false;
};

// The writers of one save type; a null writer means the road refuses the
// type (code 4). The whole-image writer may rewrite the path (dated folders).
using ImageWriter = int32_t (*)(char* path, MM_IMAGE_HANDLE image);
using RegionWriter = int32_t (*)(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                 int32_t lutDim);

struct SaveTypeRow {
    ImageWriter whole = nullptr;
    RegionWriter slices = nullptr;
    RegionWriter slicesPretest = nullptr;
    RegionWriter stack = nullptr;
    RegionWriter stackPretest = nullptr;
};

// The row of a type; an empty row for any value outside the tables.
const OpenTypeRow& openTypeRow(int32_t type);
const SaveTypeRow& saveTypeRow(int32_t type);

} // namespace imgio

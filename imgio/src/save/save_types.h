// The writers of each save type, as the save road dispatches them.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>

namespace imgio {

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

// The row of a type; an empty row for any value outside the table.
const SaveTypeRow& saveTypeRow(int32_t type);

} // namespace imgio

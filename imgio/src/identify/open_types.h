// The readers of each open type, as the open and slice roads dispatch them.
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

// The row of a type; an empty row for any value outside the table.
const OpenTypeRow& openTypeRow(int32_t type);

} // namespace imgio

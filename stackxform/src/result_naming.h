// The two routines every ND operation uses to describe its result.
#pragma once

#include "imagestore/imagestore.h"

namespace stackxform {

// Names the result after the source: its name, "_" while the name has
// fewer than 246 characters, then the suffix while name and suffix together
// stay below 246; the store makes the name unique. Returns MM_SetName's
// answer.
std::int32_t SetResultName(MM_IMAGE_HANDLE result, MM_IMAGE_HANDLE source, const char* suffix);

// Copies the source's comment to the result: 0 when it was written, 1 in
// every other case (a handle not listed, no comment, the copy failed).
std::int32_t CopyImageComment(MM_IMAGE_HANDLE result, MM_IMAGE_HANDLE source);

} // namespace stackxform

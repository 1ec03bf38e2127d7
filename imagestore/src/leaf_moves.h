// Re-laying an image's leaf index: the checks, walks and record moves that
// resizing, expanding and cropping share.
#pragma once

#include "image_access.h"

#include <cstdint>
#include <functional>

namespace imagestore {

// Pixel types without a known pixel size: no new leaf or crop can be sized.
bool refusedPixelType(int32_t type);
// An image whose leaf records name its own leaves (not a view of others).
bool holdsOwnLeaves(MM_IMAGE_HANDLE image);
// Writes leaf n's record of a root; false when a block is missing.
bool writeLeafRecord(MM_HANDLE root, uint32_t n, const MM_LEAF_RECORD& record);
// Frees a root and its index blocks, leaving alone the leaves its records
// name (they may already belong to another index).
void freeIndexOnly(MM_HANDLE root, uint32_t leaves);
// Visits every leaf position of `sizes` (entries 2..9), entry 2 fastest.
bool forEachPosition(const MM_VECTOR& sizes, const std::function<bool(const MM_VECTOR&)>& visit);
// True when start + p lies inside `sizes` in every entry 2..9; `old`
// receives start + p.
bool insideAt(const MM_VECTOR& sizes, const MM_VECTOR& start, const MM_VECTOR& p, MM_VECTOR* old);
// Waits until this process's allocation thread for the image has ended.
bool waitForAllocationEnd(MM_IMAGE_HANDLE image);
// Puts new sizes and a new root into the header in one write.
bool commitLayout(MM_IMAGE_HANDLE image, const MM_VECTOR& sizes, MM_HANDLE root);
// After a commit: frees every old leaf outside the kept block, then the
// old index itself.
void releaseOldLayout(MM_HANDLE oldRoot, const MM_VECTOR& oldSizes, const MM_VECTOR& start,
                      const MM_VECTOR& newSizes);

} // namespace imagestore

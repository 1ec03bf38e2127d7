// What the save road expects a save to write: the bytes of the largest
// file and of all files together, from the image's sizes and pixel type.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>

namespace imgio {

// Bytes per pixel a save type writes of a pixel type. Save types 13 and 14
// write display bytes (one byte for grey, three for colour); the others
// write the store's own pixels.
uint32_t savedBytesPerPixel(int32_t pixelType, int32_t saveType);

struct SaveSize {
    uint64_t fileBytes = 1;
    uint64_t totalBytes = 1;
};

// The estimate for an image of these ten sizes; both stay 1 for a save
// type the road does not know.
SaveSize estimateSaveSize(int32_t pixelType, const uint32_t sizes[10], int32_t saveType);

// The same for an image of the store.
void EstimateSaveSize(MM_IMAGE_HANDLE image, int32_t saveType, uint64_t* fileBytes,
                      uint64_t* totalBytes);

} // namespace imgio

// The size estimate of the save road.
#include "save_estimate.h"

#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"

#include <algorithm>

namespace imgio {

uint32_t savedBytesPerPixel(int32_t pixelType, int32_t saveType) {
    const bool displayBytes = saveType == 13 || saveType == 14;
    // Colour types are settled first: as display bytes they take 3, otherwise the store's own
    // pixel size.
    if (pixel::IsColourType(pixelType))
        return displayBytes ? 3 : pixel::PixelBytes(pixelType);
    if (displayBytes)
        return 1;
    // The wide colours' three channels take two bytes each in a saved file.
    if (pixel::kWideColourTypes.contains(pixelType))
        return 6;
    // A type without a size counts as one byte, so the estimate does not collapse to 0.
    return std::max<uint32_t>(pixel::PixelBytes(pixelType), 1);
}

SaveSize estimateSaveSize(int32_t pixelType, const uint32_t sizes[10], int32_t saveType) {
    // The cast comes first so that the whole product is 64-bit; 65536 x 65536 pixels would already
    // wrap to 0 in 32 bits.
    const uint64_t plane = uint64_t(sizes[0]) * sizes[1] * savedBytesPerPixel(pixelType, saveType);
    uint64_t planes = 1;
    for (int d = 2; d < 10; ++d)
        planes *= sizes[d];
    SaveSize s;
    switch (saveType) {
    // One file per plane: ten planes of 512 x 512 at 2 bytes give 524288 per file and 5242880 in
    // total.
    case 12:
    case 13:
    case 16:
        s.fileBytes = plane;
        s.totalBytes = plane * planes;
        break;
    // These save only the first plane, so the number of planes does not enter.
    case 2:
    case 3:
    case 6:
    case 11:
        s.fileBytes = s.totalBytes = plane;
        break;
    // All planes are counted as going into one file.
    case 1:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 14:
        s.fileBytes = s.totalBytes = plane * planes;
        break;
    default:
        break;
    }
    return s;
}

void EstimateSaveSize(MM_IMAGE_HANDLE image, int32_t saveType, uint64_t* fileBytes,
                      uint64_t* totalBytes) {
    uint32_t sizes[10];
    for (int d = 0; d < 10; ++d)
        sizes[d] = MM_GetSize(image, d);
    const SaveSize s = estimateSaveSize(MM_GetImageType(image), sizes, saveType);
    *fileBytes = s.fileBytes;
    *totalBytes = s.totalBytes;
}

} // namespace imgio

// smoothing: eleven 3x3 filters over the planes of an ND image of the image
// store, each result a new image. The filter names, matched without regard
// to case: "Average", "Lowpass", "Highpass X", "Highpass Y",
// "2D Laplacian", "Sobel", "Prewitt", "Sharpen", "Median", "Dialate",
// "Erode". Calls must not overlap.
#ifndef SMOOTHING_SMOOTHING_H
#define SMOOTHING_SMOOTHING_H

#include <stdint.h>

#include "imagestore/imagestore.h"

#ifndef SMOOTHING_EXPORT
#define SMOOTHING_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Filters the planes of the source that BoundingVector selects (entries
// 2..9; planes are filtered whole) into a new image of ResultantImageType
// named FilterType, with a progress box captioned FilterType. Returns the
// new image, or 0 (leaving no new image) for an unknown filter, a pixel
// type without a pixel class, a failure or a cancel. DestinationType "Copy"
// (case-sensitive) gives a result of the source's full size whose planes
// outside the region are copies of the source's; any other text a result
// with the region's planes only.
SMOOTHING_EXPORT MM_IMAGE_HANDLE FLT_FilterImage(MM_IMAGE_HANDLE hSourceImage,
                                                 const char* FilterType, int32_t ResultantImageType,
                                                 MM_NDROI* BoundingVector,
                                                 const char* DestinationType);

// Stores the two callbacks and returns 1; progress is shown in the progress
// boxes.
SMOOTHING_EXPORT int32_t
FLT_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK ProgressMessageFunction,
                              MM_PROGRESS_PERCENT_CALLBACK ProgressPercentFunction);
#ifdef __cplusplus
}
#endif
#endif

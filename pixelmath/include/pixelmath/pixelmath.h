// pixelmath: arithmetic, shifts and logic of an image with a constant or
// with a second image, plane by plane over ND images of the image store.
// Every call makes a new image and returns its handle, or 0 when it failed
// or was cancelled (leaving no new image); the sources are never changed.
// Each call shows a progress box of the progress library while it runs.
//
// BoundingVector selects the source planes by its entries 2..9 (planes are
// always whole). DestinationType "Copy" (case-sensitive) gives a result of
// the source's full size whose planes outside the region are copies of the
// source's; any other text a result with the region's planes only.
// ResultantImageType is the result's pixel type: 8-bit binary or grey,
// 12- or 16-bit grey, 24-bit colour or 32-bit float.
//
// The result mode (Clipped, Modulus, Signed) is chosen by the operation
// text of AL_ImageMaths and AL_ImageImageMaths ("Add.Modulus"; Clipped when
// none is given) and stays in force for later calls of the other exports.
// Signed results are 32-bit float images. Calls must not overlap.
#ifndef PIXELMATH_PIXELMATH_H
#define PIXELMATH_PIXELMATH_H

#include <stdint.h>

#include "imagestore/imagestore.h"

#ifndef PIXELMATH_EXPORT
#define PIXELMATH_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Image and constant.
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_AddImageConst(MM_IMAGE_HANDLE hSourceImage, double value,
                                                  int32_t ResultantImageType,
                                                  MM_NDROI* BoundingVector,
                                                  const char* DestinationType);
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_SubtractImageConst(MM_IMAGE_HANDLE hSourceImage, double value,
                                                       int32_t ResultantImageType,
                                                       MM_NDROI* BoundingVector,
                                                       const char* DestinationType);
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_MultiplyImageConst(MM_IMAGE_HANDLE hSourceImage, double value,
                                                       int32_t ResultantImageType,
                                                       MM_NDROI* BoundingVector,
                                                       const char* DestinationType);
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_DivideImageConst(MM_IMAGE_HANDLE hSourceImage, double value,
                                                     int32_t ResultantImageType,
                                                     MM_NDROI* BoundingVector,
                                                     const char* DestinationType);
// Shifts of the unsigned value; a negative count reads as a large unsigned
// one (32 or more: right shifts give 0, left shifts the saturated value).
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_lShiftImageConst(MM_IMAGE_HANDLE hSourceImage, int32_t value,
                                                     int32_t ResultantImageType,
                                                     MM_NDROI* BoundingVector,
                                                     const char* DestinationType);
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_rShiftImageConst(MM_IMAGE_HANDLE hSourceImage, int32_t value,
                                                     int32_t ResultantImageType,
                                                     MM_NDROI* BoundingVector,
                                                     const char* DestinationType);
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_NotImage(MM_IMAGE_HANDLE hSourceImage,
                                             int32_t ResultantImageType, MM_NDROI* BoundingVector,
                                             const char* DestinationType);
// OperationType: "Add", "Subtract", "Multiply", "Divide", "LShift",
// "RShift", "NOT", "AND", "OR" or "XOR", optionally followed by "." and
// "Clipped", "Modulus" or "Signed"; the text is not changed. The result is
// named with the operator part as written.
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_ImageMaths(MM_IMAGE_HANDLE hSourceImage,
                                               const char* OperationType, double value,
                                               int32_t ResultantImageType, MM_NDROI* BoundingVector,
                                               const char* DestinationType);

// Two images (DestinationType is not used). The result has the smaller
// width and height and, in dimensions 2..9, the smaller of the two regions'
// extents when both exceed 1, else the larger: a single plane of one image
// meets every plane of the other. Header, LUT, comment and stamps come from
// the first image.
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_AddImageImage(
    MM_IMAGE_HANDLE hSourceImage1, MM_NDROI* BoundingVector1, MM_IMAGE_HANDLE hSourceImage2,
    MM_NDROI* BoundingVector2, int32_t ResultantImageType, const char* DestinationType);
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_SubtractImageImage(
    MM_IMAGE_HANDLE hSourceImage1, MM_NDROI* BoundingVector1, MM_IMAGE_HANDLE hSourceImage2,
    MM_NDROI* BoundingVector2, int32_t ResultantImageType, const char* DestinationType);
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_MultiplyImageImage(
    MM_IMAGE_HANDLE hSourceImage1, MM_NDROI* BoundingVector1, MM_IMAGE_HANDLE hSourceImage2,
    MM_NDROI* BoundingVector2, int32_t ResultantImageType, const char* DestinationType);
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_DivideImageImage(
    MM_IMAGE_HANDLE hSourceImage1, MM_NDROI* BoundingVector1, MM_IMAGE_HANDLE hSourceImage2,
    MM_NDROI* BoundingVector2, int32_t ResultantImageType, const char* DestinationType);
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_AndImageImage(
    MM_IMAGE_HANDLE hSourceImage1, MM_NDROI* BoundingVector1, MM_IMAGE_HANDLE hSourceImage2,
    MM_NDROI* BoundingVector2, int32_t ResultantImageType, const char* DestinationType);
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_OrImageImage(
    MM_IMAGE_HANDLE hSourceImage1, MM_NDROI* BoundingVector1, MM_IMAGE_HANDLE hSourceImage2,
    MM_NDROI* BoundingVector2, int32_t ResultantImageType, const char* DestinationType);
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_XorImageImage(
    MM_IMAGE_HANDLE hSourceImage1, MM_NDROI* BoundingVector1, MM_IMAGE_HANDLE hSourceImage2,
    MM_NDROI* BoundingVector2, int32_t ResultantImageType, const char* DestinationType);
// As AL_ImageMaths; shifts and NOT give 0 here.
PIXELMATH_EXPORT MM_IMAGE_HANDLE AL_ImageImageMaths(
    MM_IMAGE_HANDLE hSourceImage1, MM_NDROI* BoundingVector1, MM_IMAGE_HANDLE hSourceImage2,
    MM_NDROI* BoundingVector2, const char* OperationType, int32_t ResultantImageType,
    const char* DestinationType);

// Stores the two callbacks (either may be null) and returns 1; progress is
// shown in the progress boxes.
PIXELMATH_EXPORT int32_t
AL_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK ProgressMessageFunction,
                             MM_PROGRESS_PERCENT_CALLBACK ProgressPercentFunction);
#ifdef __cplusplus
}
#endif
#endif

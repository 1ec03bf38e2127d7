// pixelmath's module state and its two drivers: an image with a constant
// (on the shared image driver) and two images. Both apply the operator in
// the module state; a Signed result mode makes the result a 32-bit float
// image whatever type was asked.
#pragma once

#include "maths_operators.h"
#include "pixeldriver/image_driver.h"

namespace pixelmath {

// One set per process, zero at load. ResultsType is set only by the two
// exports that parse an operation text and stays in force for the others.
struct ModuleState {
    MathsOperators Operator = Add;
    pixelfamily::ImageResultType ResultsType = pixelfamily::Clipped;
    // Stored by AL_RegisterProgressFunctions; progress goes through the
    // progress boxes.
    MM_PROGRESS_TEXT_CALLBACK ProgressBarMessage = nullptr;
    MM_PROGRESS_PERCENT_CALLBACK ProgressBarPercent = nullptr;
};
ModuleState& State();

DriverResult AL_ProcessImage(MM_IMAGE_HANDLE hSourceImage, double value,
                             std::int32_t ResultantImageType, const MM_NDROI* BoundingVector,
                             const char* DestinationType);

// Width and height are the smaller of the two images'; in dimensions 2..9
// the smaller of the regions' extents when both exceed 1, else the larger,
// so a single plane of one operand meets every plane of the other. Each
// source index is the result index plus its region's start, kept inside
// its region.
DriverResult AL_ProcessImageImage(MM_IMAGE_HANDLE hSourceImage1, const MM_NDROI* BoundingVector1,
                                  MM_IMAGE_HANDLE hSourceImage2, const MM_NDROI* BoundingVector2,
                                  std::int32_t ResultantImageType, const char* DestinationType);

} // namespace pixelmath

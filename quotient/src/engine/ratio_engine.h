// The three ratio operations. Each makes a new 32-bit float image whose
// planes are numerator over denominator, pixel by pixel, with header, LUT,
// comment and stamps of its source, under a progress box "Ratio ND Image"
// that can cancel it; the caller owns the image. 0 when nothing was made:
// an operand that is no image, a dimension of interest of size below 2 (a
// message box says so), no plane stamped at an ND position, a Self range
// outside the dimension, a pixel type without a class, a result plane the
// store does not take, a cancel. Errors of the pixel classes (FamilyError)
// pass through, after the images of the run are deleted and its progress
// box ended.
#pragma once

#include "imagestore/imagestore.h"

namespace quotient {

// Plane by plane; an operand with one plane along a dimension is reused for
// every plane of the other, and where both have several the shorter one
// sets the length. Each operand gives the top-left region of the result's
// width and height.
MM_IMAGE_HANDLE RatioDiadic(MM_IMAGE_HANDLE numerator, MM_IMAGE_HANDLE denominator);

// Within one image: the plane whose stamp along `dimension` is
// numeratorPosition over the one at denominatorPosition (exact matches, the
// last wins), at every position of the other dimensions. The result has
// size 1 in the dimension and is named "RatioImage".
MM_IMAGE_HANDLE RatioND(MM_IMAGE_HANDLE image, int dimension, double numeratorPosition,
                        double denominatorPosition);

// Every plane over one mean plane: the mean of all planes whose position
// along `dimension` lies in first..last (every position of the other
// dimensions included); a negative mean counts as 0.
MM_IMAGE_HANDLE RatioSelf(MM_IMAGE_HANDLE image, int dimension, int first, int last);

// The text and caption of the box shown for a dimension of size below 2.
inline constexpr const char* kInvalidDimensionText = "Invalid image dimension for Ratio";
inline constexpr const char* kInvalidDimensionCaption = "Error";
// The caption of every run's progress box.
inline constexpr const char* kProgressCaption = "Ratio ND Image";

} // namespace quotient

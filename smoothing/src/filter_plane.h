// The filter step of one plane, as the export runs it: the median between
// planes of one integer pixel class (8-bit binary and grey, 12- and 16-bit
// grey, the channels of 24-bit colour) over whole planes in the class's own
// lanes; every other filter and pair of classes through the result
// object's filter pass. Both give the same values.
#pragma once

#include "pixelfamily/timage.h"

namespace smoothing {

// The filter chosen on the result (SetFilterType) from the source's locked
// plane into the result's, over the rectangle common to both; 1, or 0 when
// the result's pass refuses.
int FilterPlane(pixelfamily::TImage& result, pixelfamily::TImage& source);

} // namespace smoothing

// TDimManager: hands out every position below a limit vector once, the
// all-zero position first, entry 0 fastest (an odometer).
//
//   TDimManager positions(limits);
//   while (!positions.Finished()) {
//       MM_VECTOR at = positions.Next();
//       ...
//   }
//
// With entries 0 and 1 of the limits set to 1 it walks the planes of an
// image. A limit of 0 leaves nothing to visit: Finished() is 1 at once.
#pragma once

#include "imagestore/images.h"

namespace pixelfamily {

class TDimManager {
public:
    // The caller keeps Vector alive and unchanged while iterating.
    explicit TDimManager(const MM_VECTOR& Vector);

    MM_VECTOR Next();
    int Finished();

    const MM_VECTOR& LimitVector;
    MM_VECTOR CurrentVector{};
    int Started = 0;
    int DimensionLimit = 10;
    int Status = 0;
    int TotalPositions = 0; // product of the limits, at most INT32_MAX
    int CurrentPosition = 0;
};

} // namespace pixelfamily

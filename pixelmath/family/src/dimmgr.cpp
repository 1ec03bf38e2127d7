/*
 * Walks the positions below a limit vector like an odometer, dimension 0 fastest. A caller asks
 * Finished() before each Next(); the first Next() gives the starting position without a step, and
 * both methods share the Status flag that marks the end.
 */
#include "pixelfamily/dimmgr.h"

#include <climits>
#include <cstdint>

namespace pixelfamily {

TDimManager::TDimManager(const MM_VECTOR& Vector) : LimitVector(Vector) {
    std::uint64_t total = 1;
    for (int d = 0; d < DimensionLimit; ++d) {
        total *= LimitVector.Position[d];
        // Clamping in each round keeps the product small; a later extent of 0 still brings the
        // total to 0.
        if (total > std::uint64_t(INT_MAX))
            total = INT_MAX;
    }
    TotalPositions = int(total);
}

MM_VECTOR TDimManager::Next() {
    if (!Started) {
        Started = 1;
        return CurrentVector;
    }
    ++CurrentPosition;
    for (int d = 0; d < DimensionLimit; ++d) {
        if (std::uint64_t(CurrentVector.Position[d]) + 1 < LimitVector.Position[d]) {
            ++CurrentVector.Position[d];
            // The lower dimensions start over: with limits 3 x 2, (2, 0) is followed by (0, 1).
            for (int below = 0; below < d; ++below)
                CurrentVector.Position[below] = 0;
            return CurrentVector;
        }
    }
    CurrentVector = MM_VECTOR{};
    Status = 1;
    return CurrentVector;
}

int TDimManager::Finished() {
    for (int d = 0; d < DimensionLimit; ++d)
        if (LimitVector.Position[d] == 0)
            return 1;
    if (!Started)
        return 0;
    if (Status)
        return 1;
    for (int d = 0; d < DimensionLimit; ++d)
        if (std::uint64_t(CurrentVector.Position[d]) + 1 < LimitVector.Position[d])
            return 0;
    Status = 1;
    return 1;
}

} // namespace pixelfamily

/*
 * Steps a copy of a plane position along one dimension, leaving it unchanged for a dimension
 * outside 0 to 9.
 */
#include "positions.h"

namespace plotpane {

MM_VECTOR SteppedPosition(MM_VECTOR position, MM_IMAGE_HANDLE image, long dimension, Step step) {
    if (dimension < 0 || dimension > 9)
        return position;
    std::uint32_t& at = position.Position[dimension];
    const std::uint32_t size = MM_GetSize(image, int(dimension));
    switch (step) {
    case Step::Start:
        at = 0;
        break;
    case Step::Previous:
        if (at > 0)
            --at;
        break;
    case Step::Next:
        // Comparing at + 1 avoids size - 1, which would wrap for an empty dimension.
        if (at + 1 < size)
            ++at;
        break;
    case Step::End:
        at = size > 0 ? size - 1 : 0;
        break;
    }
    return position;
}

} // namespace plotpane

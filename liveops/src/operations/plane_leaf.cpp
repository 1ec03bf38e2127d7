/*
 * Splits a plane index into a position by repeated remainder and division, then asks the store
 * whether a leaf exists there.
 */
#include "plane_leaf.h"

namespace liveops {

std::optional<MM_VECTOR> PlanePosition(MM_IMAGE_HANDLE image, int32_t index) {
    if (index < 0)
        return std::nullopt;
    MM_VECTOR position{};
    uint32_t left = uint32_t(index);
    for (int32_t dimension = 2; dimension <= 8 && left > 0; ++dimension) {
        const uint32_t size = MM_GetSize(image, dimension);
        if (size > 1) {
            // With sizes 3 and 2 in dimensions 2 and 3, index 4 gives positions 1 and 1.
            position.Position[dimension] = left % size;
            left /= size;
        }
    }
    // With those sizes index 6 leaves 1 over, so it names no plane.
    if (left != 0)
        return std::nullopt;
    return position;
}

MM_HANDLE GetPlaneLeaf(MM_IMAGE_HANDLE image, int32_t index) {
    const std::optional<MM_VECTOR> position = PlanePosition(image, index);
    return position ? MM_GetData_ptr(image, &*position) : 0;
}

std::optional<MM_VECTOR> FindPlane(MM_IMAGE_HANDLE image, int32_t index) {
    std::optional<MM_VECTOR> position = PlanePosition(image, index);
    if (position && MM_GetData_ptr(image, &*position) == 0)
        position.reset();
    return position;
}

} // namespace liveops

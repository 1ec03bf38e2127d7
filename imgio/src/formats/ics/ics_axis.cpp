/*
 * Turns an index along a dimension into a physical coordinate, with a stamped position taking the
 * index's place where there is one: index 4, resolution 0.5 and origin 10 give 12.
 */
#include "ics_axis.h"

namespace imgio {

double IcsAxisCoordinate(MM_IMAGE_HANDLE image, int dimension, int index) {
    double v = index;
    if (dimension >= 2 && dimension <= 9) {
        MM_VECTOR at{};
        at.Position[dimension] = static_cast<uint32_t>(index);
        MM_STAMP stamp{};
        if (MM_GetStamp(image, &stamp, at))
            v = MM_GetStampPosition(&stamp, dimension);
    }
    double resolution = 1.0, origin = 0.0;
    MM_GetResolution_ptr(image, dimension, &resolution);
    MM_GetOrigin_ptr(image, dimension, &origin);
    return v * resolution + origin;
}

} // namespace imgio

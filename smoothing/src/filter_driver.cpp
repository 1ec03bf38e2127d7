/*
 * Passes the filter number from the process-wide state to the shared image driver, which sets it
 * on the result and runs FilterPlane.
 */
#include "filter_driver.h"

#include "filter_plane.h"

namespace smoothing {

// Built on the first call; later calls return the same object.
ModuleState& State() {
    static ModuleState state;
    return state;
}

pixelmath::DriverResult FLT_ProcessImage(MM_IMAGE_HANDLE hSourceImage,
                                         std::int32_t ResultantImageType,
                                         const MM_NDROI* BoundingVector,
                                         const char* DestinationType) {
    const int filter = State().Operator;
    return pixelmath::ProcessImage(
        hSourceImage, ResultantImageType, BoundingVector, DestinationType,
        [&](pixelfamily::TImage& result) { return result.SetFilterType(filter); }, FilterPlane);
}

} // namespace smoothing

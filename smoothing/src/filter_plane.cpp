#include "filter_plane.h"

#include "median_lanes.h"

#include "pixel/type_sets.h"
#include "pixelfamily/filter_kernel.h"
#include "pixelfamily/plane_ops.h"

#include <algorithm>

namespace smoothing {

namespace {

// The median of planes of one integer class in their lanes; false, having
// done nothing, for any other filter or pair of classes.
bool MedianInLanes(pixelfamily::TImage& result, pixelfamily::TImage& source) {
    if (result.FilterType != pixelfamily::Median || source.Type != result.Type)
        return false;
    const long width = std::min<long>(result.Width, source.Width);
    const long height = std::min<long>(result.Height, source.Height);
    if (width <= 0 || height <= 0 || result.DataStart == nullptr || source.DataStart == nullptr)
        return false;
    bool done = false;
    pixel::VisitPixelType(result.Type, [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        if constexpr (pixel::kToolIntegerTypes.contains(T)) {
            using Lanes = pixelfamily::LaneRow<T>;
            using Lane = typename Lanes::Lane;
            const int step = Lanes::kChannels;
            // Width is also each plane's row stride in pixels.
            MedianLanes(reinterpret_cast<Lane*>(result.DataStart), long(result.Width) * step,
                        reinterpret_cast<const Lane*>(source.DataStart), long(source.Width) * step,
                        width * step, height, step, Lane(Lanes::kMaxValue));
            result.Clean = 0;
            done = true;
        }
    });
    return done;
}

} // namespace

int FilterPlane(pixelfamily::TImage& result, pixelfamily::TImage& source) {
    return MedianInLanes(result, source) ? 1 : result.Filter(&source);
}

} // namespace smoothing

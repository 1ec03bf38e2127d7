// subtract: one plane taken from another of the same type, colours and
// size. Integer results below 0 become 0; float results keep their sign,
// limited only at -FLT_MAX.
#include "arithmetic_pass.h"
#include "image_op.h"
#include "liveops_trace.h"
#include "plane_leaf.h"

namespace liveops {

namespace {

constexpr char kSubtractPrefix[] = "TImageOpImpl::ApplySubtract()";

template <class Pixel>
void SubtractRow(const Pixel* left, const Pixel* right, Pixel* out, uint32_t cols) {
    if constexpr (std::is_floating_point_v<Pixel>) {
        constexpr Pixel kLow = -FLT_MAX;
        // Both sides computed for every pixel: plain selects, vectorised.
        for (uint32_t i = 0; i < cols; ++i) {
            // left - right lies below -FLT_MAX when left < -FLT_MAX + right, so the choice does
            // not depend on a difference that has overflowed. With left = -3e38 and right = 1e38
            // the floor is about -2.4e38; left is below it and -FLT_MAX is stored.
            const Pixel floor = kLow + right[i];
            const Pixel difference = left[i] - right[i];
            out[i] = left[i] < floor ? kLow : difference;
        }
    } else {
        for (uint32_t i = 0; i < cols; ++i) {
            // Wraps when right is the larger, and the select below then drops the wrapped value:
            // for 8-bit 10 - 20 the difference is 246, but 0 is stored.
            const Pixel difference = Pixel(left[i] - right[i]);
            out[i] = left[i] < right[i] ? Pixel(0) : difference;
        }
    }
}

} // namespace

HRESULT TImageOpImpl::ApplySubtract(MM_IMAGE_HANDLE left, LONG leftIndex, MM_IMAGE_HANDLE right,
                                    LONG rightIndex, const Rect& r) {
    if (MM_IsValidImageHandle(left) == 0 || MM_IsValidImageHandle(right) == 0) {
        LIVEOPS_TRACE_ERROR("%s invalid source images\n", kSubtractPrefix);
        return E_INVALIDARG;
    }
    const int32_t type = MM_GetImageType(left);
    if (!IsArithmeticSourceType(type)) {
        LIVEOPS_TRACE_ERROR("%s unsupported source image\n", kSubtractPrefix);
        return E_INVALIDARG;
    }
    const int32_t colours = MM_GetNumberOfColours(left);
    // Both planes are read through one pixel type, and the frame is prepared from left alone, so
    // right has to agree with left before going on.
    if (MM_GetImageType(right) != type || MM_GetNumberOfColours(right) != colours ||
        MM_GetHeight(right) != MM_GetHeight(left) || MM_GetWidth(right) != MM_GetWidth(left)) {
        LIVEOPS_TRACE_ERROR("%s incompatible source images\n", kSubtractPrefix);
        return E_INVALIDARG;
    }
    const FrameSpec spec{kSubtractPrefix, type, true, colours, "tempSubtract"};
    // Must be read before PrepareFrame, which gives the object a work image if it has no target;
    // afterwards m_hImage no longer tells a new image from a given one.
    const bool fresh = m_hImage == 0;
    Frame frame;
    HRESULT hr = PrepareFrame(left, r, spec, frame);
    if (FAILED(hr))
        return hr;
    const std::optional<MM_VECTOR> leftPlane = FindPlane(left, leftIndex);
    if (!leftPlane) {
        LIVEOPS_TRACE_ERROR("%s Invalid LHS image index %ld\n", kSubtractPrefix, long(leftIndex));
        return E_INVALIDARG;
    }
    const std::optional<MM_VECTOR> rightPlane = FindPlane(right, rightIndex);
    if (!rightPlane) {
        LIVEOPS_TRACE_ERROR("%s Invalid RHS image index %ld\n", kSubtractPrefix, long(rightIndex));
        return E_INVALIDARG;
    }
    MM_VECTOR target{};
    hr = TargetPlane(kSubtractPrefix, target);
    if (FAILED(hr))
        return hr;

    pixel::VisitPixelType(type, [&](auto tag) {
        using Pixel = typename decltype(tag)::Pixel;
        // The lambda is compiled for each pixel type the visitor offers, so types without
        // arithmetic are dropped here at compile time.
        if constexpr (kIsArithmeticPixel<Pixel>) {
            using Range = ArithmeticRange<decltype(tag)>;
            // The order decides the sign: left is the minuend l, right the subtrahend rr.
            const MM_IMAGE_HANDLE sources[2] = {left, right};
            const MM_VECTOR positions[2] = {*leftPlane, *rightPlane};
            ArithmeticPass<decltype(tag)::kType>(
                sources, positions, m_hImage, target, fresh, frame, Range::kMinimum,
                Range::kMaximum, [](const Pixel* l, const Pixel* rr, Pixel* out, uint32_t cols) {
                    SubtractRow(l, rr, out, cols);
                });
        }
    });
    return hr;
}

} // namespace liveops

// offset: a constant added to every pixel of the region, the result held in
// the type's range (signed integer comparisons, so 300 on an 8-bit 10 gives
// 255; for float the lower bound is FLT_MIN, the upper FLT_MAX).
#include <algorithm>
#include <limits>

#include "arithmetic_pass.h"
#include "image_op.h"
#include "liveops_trace.h"
#include "op_arguments.h"
#include "plane_leaf.h"

namespace liveops {

namespace {

constexpr char kOffsetPrefix[] = "TImageOpImpl::ApplyOffset()";

// One run of a row, clamped by the offset's saturating comparisons. Each sign is its own loop
// of plain selects on sums computed for every pixel, in the pixel's own
// type, which the compiler vectorises.
template <class Pixel, class Offset>
void OffsetRow(const Pixel* in, Pixel* out, uint32_t cols, Offset a, Pixel minimum, Pixel maximum) {
    if constexpr (std::is_floating_point_v<Pixel>) {
        if (a >= 0) {
            const Pixel limit = maximum - a;
            for (uint32_t i = 0; i < cols; ++i) {
                const Pixel sum = in[i] + a;
                out[i] = limit < in[i] ? maximum : sum;
            }
        } else {
            const Pixel limit = minimum - a;
            for (uint32_t i = 0; i < cols; ++i) {
                const Pixel sum = in[i] + a;
                out[i] = in[i] < limit ? minimum : sum;
            }
        }
    } else if (a >= 0) {
        // max when max - a < p, else p + a (which then fits the pixel).
        if (int64_t(a) > int64_t(maximum)) {
            std::fill(out, out + cols, maximum);
            return;
        }
        const Pixel add = Pixel(a);
        const Pixel limit = Pixel(maximum - add);
        for (uint32_t i = 0; i < cols; ++i) {
            const Pixel sum = Pixel(in[i] + add);
            out[i] = in[i] > limit ? maximum : sum;
        }
    } else {
        // min (0) when p < min - a, else p + a, that is p less -a.
        const int64_t down = -int64_t(a);
        if (down > int64_t(std::numeric_limits<Pixel>::max())) {
            std::fill(out, out + cols, minimum);
            return;
        }
        const Pixel limit = Pixel(down);
        for (uint32_t i = 0; i < cols; ++i) {
            const Pixel difference = Pixel(in[i] - limit);
            out[i] = in[i] < limit ? minimum : difference;
        }
    }
}

} // namespace

HRESULT TImageOpImpl::ApplyOffset(MM_IMAGE_HANDLE image, LONG index, const VARIANT& offset,
                                  const Rect& r) {
    if (MM_IsValidImageHandle(image) == 0) {
        LIVEOPS_TRACE_ERROR("%s invalid source image\n", kOffsetPrefix);
        return E_INVALIDARG;
    }
    const int32_t type = MM_GetImageType(image);
    if (!IsArithmeticSourceType(type)) {
        LIVEOPS_TRACE_ERROR("%s unsupported source image\n", kOffsetPrefix);
        return E_INVALIDARG;
    }
    const FrameSpec spec{kOffsetPrefix, type, true, MM_GetNumberOfColours(image), "tempOffset"};
    const bool fresh = m_hImage == 0;
    Frame frame;
    HRESULT hr = PrepareFrame(image, r, spec, frame);
    if (FAILED(hr))
        return hr;
    const std::optional<MM_VECTOR> source = FindPlane(image, index);
    if (!source) {
        LIVEOPS_TRACE_ERROR("%s Invalid input image index %ld\n", kOffsetPrefix, long(index));
        return E_INVALIDARG;
    }
    MM_VECTOR target{};
    hr = TargetPlane(kOffsetPrefix, target);
    if (FAILED(hr))
        return hr;

    pixel::VisitPixelType(type, [&](auto tag) {
        using Pixel = typename decltype(tag)::Pixel;
        if constexpr (kIsArithmeticPixel<Pixel>) {
            constexpr VARTYPE kAs = std::is_floating_point_v<Pixel> ? VT_R4
                                    : sizeof(Pixel) == 1            ? VT_I2
                                                                    : VT_I4;
            VARIANT a;
            if (!ConvertParameter(offset, kAs, a)) {
                LIVEOPS_TRACE_ERROR("%s Invalid offset\n", kOffsetPrefix);
                hr = E_INVALIDARG;
                return;
            }
            using Range = ArithmeticRange<decltype(tag)>;
            const MM_IMAGE_HANDLE sources[1] = {image};
            const MM_VECTOR positions[1] = {*source};
            auto row = [&](const Pixel* in, Pixel* out, uint32_t cols) {
                if constexpr (kAs == VT_R4)
                    OffsetRow(in, out, cols, a.fltVal, Range::kMinimum, Range::kMaximum);
                else if constexpr (kAs == VT_I2)
                    OffsetRow(in, out, cols, a.iVal, Range::kMinimum, Range::kMaximum);
                else
                    OffsetRow(in, out, cols, a.lVal, Range::kMinimum, Range::kMaximum);
            };
            ArithmeticPass<decltype(tag)::kType>(sources, positions, m_hImage, target, fresh, frame,
                                                 Range::kMinimum, Range::kMaximum, row);
        }
    });
    return hr;
}

} // namespace liveops

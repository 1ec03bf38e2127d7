// weightedMergeRGB: the display level of a grey plane (less a background
// image's pixel or a background value), times a weight per colour channel,
// added into a 24-bit colour plane with saturation (mode 0) or replacing
// its colour (any other mode). A level of 0 leaves the target pixel as it
// was.
#include <cstring>

#include "image_op.h"
#include "liveops_trace.h"
#include "merge_source.h"
#include "plane_leaf.h"

namespace liveops {

namespace {

constexpr char kWeightedPrefix[] = "TImageOpImpl::ApplyWeightedMergeRgb()";

uint8_t Accumulate(uint8_t channel, double product) {
    const double x = double(channel) + product + 0.5;
    if (x >= 255.0)
        return 255;
    return x > 0.0 ? uint8_t(x) : 0;
}

// Replace mode keeps a weight outside 0 .. 1 inside the byte.
uint8_t Replace(double product) {
    return pixel::SaturateCast<uint8_t>(product + 0.5);
}

} // namespace

HRESULT TImageOpImpl::ApplyWeightedMergeRgb(const WeightedMerge& m, const Rect& r) {
    if (MM_IsValidImageHandle(m.image) == 0) {
        LIVEOPS_TRACE_ERROR("%s invalid source image\n", kWeightedPrefix);
        return E_INVALIDARG;
    }
    const int32_t type = MM_GetImageType(m.image);
    if (!IsArithmeticSourceType(type)) {
        LIVEOPS_TRACE_ERROR("%s unsupported source image\n", kWeightedPrefix);
        return E_INVALIDARG;
    }
    const std::optional<MM_VECTOR> source = FindPlane(m.image, m.index);
    if (!source) {
        LIVEOPS_TRACE_ERROR("%s Invalid image index %ld\n", kWeightedPrefix, long(m.index));
        return E_INVALIDARG;
    }
    if (MM_GetMap(m.image) == 0) {
        LIVEOPS_TRACE_ERROR("%s MM_GetMap failed\n", kWeightedPrefix);
        return E_INVALIDARG;
    }
    std::optional<MM_VECTOR> background;
    if (m.backgroundImage) {
        // The background is read with the source's type over the source's
        // region: it must be an image of that type and size.
        const MM_IMAGE_HANDLE b = *m.backgroundImage;
        if (MM_IsValidImageHandle(b) == 0 || MM_GetImageType(b) != type ||
            MM_GetWidth(b) != MM_GetWidth(m.image) || MM_GetHeight(b) != MM_GetHeight(m.image)) {
            LIVEOPS_TRACE_ERROR("%s incompatible background source image\n", kWeightedPrefix);
            return E_INVALIDARG;
        }
        background = FindPlane(b, m.backgroundIndex);
        if (!background) {
            LIVEOPS_TRACE_ERROR("%s Invalid background image index %ld\n", kWeightedPrefix,
                                long(m.backgroundIndex));
            return E_INVALIDARG;
        }
    }
    const bool fresh = m_hImage == 0;
    const FrameSpec spec{kWeightedPrefix, MM_24_BIT_COLOUR, false, 0, "tempWeightedMergeRgb"};
    Frame frame;
    HRESULT hr = PrepareFrame(m.image, r, spec, frame);
    if (FAILED(hr))
        return hr;
    MM_VECTOR target{};
    hr = TargetPlane(kWeightedPrefix, target);
    if (FAILED(hr))
        return hr;

    pixel::VisitPixelType(type, [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        using Pixel = typename decltype(tag)::Pixel;
        if constexpr (kIsArithmeticPixel<Pixel>) {
            // The source plane and its display map were found above: the
            // levels come straight from the map, with no optional channel.
            const MapRange<T> range(m.image);
            TMapImageIter<T> levels(m.image, *source, frame.sourceStart, range.minimum,
                                    range.maximum, MM_GetMap(m.image));
            std::optional<TImageIter<T>> back;
            if (background)
                back.emplace(*m.backgroundImage, *background, frame.sourceStart, Pixel{}, Pixel{});
            // A new work image starts at zero, where the merge accumulates.
            TargetIter<MM_24_BIT_COLOUR> out(m_hImage, target, frame.targetStart, fresh);
            const double* w = m.weights; // red, green, blue
            for (uint32_t y = 0; y < frame.rows; ++y) {
                CRgbTriple* t = out.here();
                for (uint32_t x = 0; x < frame.cols; ++x) {
                    const uint8_t v = levels.level(back ? double(back->here()[x]) : m.background);
                    levels.skip(1);
                    if (v == 0)
                        continue;
                    CRgbTriple& p = t[x];
                    if (m.mode == 0) {
                        p.red = Accumulate(p.red, v * w[0]);
                        p.green = Accumulate(p.green, v * w[1]);
                        p.blue = Accumulate(p.blue, v * w[2]);
                    } else {
                        p = CRgbTriple{Replace(v * w[2]), Replace(v * w[1]), Replace(v * w[0])};
                    }
                }
                if (y + 1 == frame.rows)
                    break;
                levels.skip(frame.sourceWidth - frame.cols);
                if (back)
                    back->skip(frame.sourceWidth);
                out.skip(frame.targetWidth);
            }
            out.finish();
        }
    });
    return S_OK;
}

} // namespace liveops

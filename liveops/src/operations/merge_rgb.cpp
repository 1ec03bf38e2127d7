// mergeRGB: three grey planes of one type and size into the red, green and
// blue bytes of a 24-bit colour plane. 8-bit sources give their pixels
// unchanged; 12-bit, 16-bit and float sources their display levels. A
// channel without an image is written 0.
#include "image_op.h"
#include "liveops_trace.h"
#include "merge_source.h"
#include "plane_leaf.h"

namespace liveops {

namespace {

constexpr char kMergePrefix[] = "TImageOpImpl::ApplyMergeRgb()";

} // namespace

HRESULT TImageOpImpl::ApplyMergeRgb(MM_IMAGE_HANDLE red, LONG redIndex, MM_IMAGE_HANDLE green,
                                    LONG greenIndex, MM_IMAGE_HANDLE blue, LONG blueIndex,
                                    const Rect& r) {
    // The first channel that has an image sets the type and size the others must match. It is 0
    // only when all three channels are without one.
    const MM_IMAGE_HANDLE reference = red != 0 ? red : green != 0 ? green : blue;
    if (reference == 0 || MM_IsValidImageHandle(reference) == 0) {
        LIVEOPS_TRACE_ERROR("%s invalid source image\n", kMergePrefix);
        return E_INVALIDARG;
    }
    const int32_t type = MM_GetImageType(reference);
    if (!IsArithmeticSourceType(type)) {
        LIVEOPS_TRACE_ERROR("%s unsupported source image\n", kMergePrefix);
        return E_INVALIDARG;
    }
    // Red, green, blue.
    const MM_IMAGE_HANDLE images[3] = {red, green, blue};
    const LONG indices[3] = {redIndex, greenIndex, blueIndex};
    const char* names[3] = {"red", "green", "blue"};
    // An entry left empty marks a channel without an image; LevelSource then reads 0 for it.
    std::optional<MM_VECTOR> planes[3];
    for (int c = 0; c < 3; ++c) {
        const MM_IMAGE_HANDLE image = images[c];
        if (image == 0)
            continue;
        if (MM_IsValidImageHandle(image) == 0 || MM_GetImageType(image) != type ||
            MM_GetHeight(image) != MM_GetHeight(reference) ||
            MM_GetWidth(image) != MM_GetWidth(reference)) {
            LIVEOPS_TRACE_ERROR("%s incompatible %s source image\n", kMergePrefix, names[c]);
            return E_INVALIDARG;
        }
        planes[c] = FindPlane(image, indices[c]);
        if (!planes[c]) {
            LIVEOPS_TRACE_ERROR("%s Invalid %s image index %ld\n", kMergePrefix, names[c],
                                long(indices[c]));
            return E_INVALIDARG;
        }
        // 8-bit grey pixels are read raw and need no display map. The 12-bit, 16-bit and float
        // sources are read through theirs, so a missing one is refused here, before the target is
        // prepared.
        if (type != MM_8_BIT_GREY && MM_GetMap(image) == 0) {
            LIVEOPS_TRACE_ERROR("%s MM_GetMap %s failed\n", kMergePrefix, names[c]);
            return E_INVALIDARG;
        }
    }
    const FrameSpec spec{kMergePrefix, MM_24_BIT_COLOUR, false, 0, "tempMergeRGB"};
    // Must be read before PrepareFrame: a work image made there would leave m_hImage set, and
    // TargetIter could no longer be told that it is new.
    const bool fresh = m_hImage == 0;
    Frame frame;
    HRESULT hr = PrepareFrame(reference, r, spec, frame);
    if (FAILED(hr))
        return hr;
    MM_VECTOR target{};
    hr = TargetPlane(kMergePrefix, target);
    if (FAILED(hr))
        return hr;

    pixel::VisitPixelType(type, [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        // The visitor's lambda has to compile for pixel types that are not merged too; this drops
        // the loop for them. The type check above keeps such types from arriving here.
        if constexpr (kIsArithmeticPixel<typename decltype(tag)::Pixel>) {
            constexpr bool kRaw = sizeof(typename decltype(tag)::Pixel) == 1;
            // In the order red, green, blue, as in images[].
            LevelSource<T> sources[3] = {
                LevelSource<T>(images[0], planes[0], frame.sourceStart, kRaw),
                LevelSource<T>(images[1], planes[1], frame.sourceStart, kRaw),
                LevelSource<T>(images[2], planes[2], frame.sourceStart, kRaw)};
            TargetIter<MM_24_BIT_COLOUR> out(m_hImage, target, frame.targetStart, fresh);
            for (uint32_t y = 0; y < frame.rows; ++y) {
                CRgbTriple* t = out.here();
                for (uint32_t x = 0; x < frame.cols; ++x) {
                    // The triple takes blue first, so the sources are read backwards: red 200,
                    // green 100 and blue 50 give {50, 100, 200}.
                    t[x] = CRgbTriple{*sources[2], *sources[1], *sources[0]};
                    for (LevelSource<T>& s : sources)
                        s.skip(1);
                }
                // No step after the last row, which would carry the iterators beyond the region.
                if (y + 1 == frame.rows)
                    break;
                // The sources have already moved by cols pixels, so only the rest of the row is
                // left: 412 for a width of 512 and 100 columns. The target was indexed through t
                // and still stands at its row's start, so it moves by its full width.
                for (LevelSource<T>& s : sources)
                    s.skip(frame.sourceWidth - frame.cols);
                out.skip(frame.targetWidth);
            }
            out.finish();
        }
    });
    return S_OK;
}

} // namespace liveops

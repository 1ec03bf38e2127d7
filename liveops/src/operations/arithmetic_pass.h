// The pass of offset and subtract: the accepted source types, each type's
// range, and the row loop over the region through the pixel iterators,
// split by rows over threads for large regions.
#pragma once

#include <cfloat>
#include <cstdint>
#include <type_traits>

#include "image_op.h"
#include "pixel_access.h"
#include "rowbands/row_bands.h"

namespace liveops {

// 8-bit binary and grey, 12- and 16-bit grey, 32-bit float.
constexpr bool IsArithmeticSourceType(int32_t type) {
    return type == MM_8_BIT_BINARY || type == MM_8_BIT_GREY || type == MM_12_BIT_GREY ||
           type == MM_16_BIT_GREY || type == MM_32_BIT_FLOAT;
}

// The C++ pixels of those types.
template <class P>
inline constexpr bool kIsArithmeticPixel =
    std::is_same_v<P, uint8_t> || std::is_same_v<P, uint16_t> || std::is_same_v<P, float>;

// The range of results: 0 .. the type's maximum for integers, FLT_MIN ..
// FLT_MAX for float (the float minimum is the smallest positive normalised
// float, so results of a negative offset stay positive).
template <class Tag> struct ArithmeticRange {
    using Pixel = typename Tag::Pixel;
    static constexpr Pixel kMinimum = std::is_floating_point_v<Pixel> ? Pixel(FLT_MIN) : Pixel(0);
    static constexpr Pixel kMaximum = Pixel(Tag::kMaximum);
};

// Regions of this many pixels or more are split by rows over the row-band
// threads.
inline constexpr std::uint64_t kThreadedPassPixels = std::uint64_t{1} << 20;

// Runs `band(first, end)` over rows [0, rows) in bands, on the row-band
// threads for large regions; every band done when it returns.
template <class Band> void RunRowBands(std::uint32_t rows, std::uint32_t cols, const Band& band) {
    const unsigned threads =
        std::uint64_t(rows) * cols >= kThreadedPassPixels ? rowbands::AllBandThreads() : 1;
    rowbands::RunInBands(
        rows, threads,
        [](const void* context, std::uint32_t first, std::uint32_t end) {
            (*static_cast<const Band*>(context))(first, end);
        },
        &band);
}

// Runs `row(source..., target, cols)` over the frame's rows: each source
// from the frame's source start, the target from its target start (`fresh`:
// a work image the call has just made). The planes stay locked until every
// band is done.
template <ImageType T, std::size_t N, class Row>
void ArithmeticPass(const MM_IMAGE_HANDLE (&sources)[N], const MM_VECTOR (&positions)[N],
                    MM_IMAGE_HANDLE target, const MM_VECTOR& targetPosition, bool fresh,
                    const Frame& frame, pixel::PixelOf<T> minimum, pixel::PixelOf<T> maximum,
                    Row row) {
    using Source = TImageIter<T>;
    auto open = [&](std::size_t i) {
        return Source(sources[i], positions[i], frame.sourceStart, minimum, maximum);
    };
    auto run = [&](auto&... in) {
        TargetIter<T> out(target, targetPosition, frame.targetStart, fresh);
        auto* const first = out.here();
        const auto band = [&](std::uint32_t from, std::uint32_t end) {
            for (std::uint32_t y = from; y < end; ++y)
                row((in.here() + std::size_t(y) * frame.sourceWidth)...,
                    first + std::size_t(y) * frame.targetWidth, frame.cols);
        };
        RunRowBands(frame.rows, frame.cols, band);
        out.finish();
    };
    if constexpr (N == 1) {
        Source a = open(0);
        run(a);
    } else {
        Source a = open(0);
        Source b = open(1);
        run(a, b);
    }
}

} // namespace liveops

// Differences of planes Range apart along the dimension of interest,
// lumped (planes 0 and R, R and 2R, ...) or running (every plane and the
// plane R further on), stored by the result mode; and de-interlacing, which
// lays the even and the odd rows of every plane out as two half-height
// planes.
//
// A difference is f32((second + f32(-first)) x sign), the sign -1 (first
// minus second) or, with Invert, +1 (second minus first). Clipped clamps it
// to the class's range, Modulus takes its absolute value, Signed keeps it in
// a float result (a colour difference as the luminance of its channels).
#pragma once

#include "nd_extremes.h"
#include "result_plane_writes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace stackxform {

inline constexpr OperationTexts kLumpedDifferenceTexts{"LumpedDifference", "Difference",
                                                       "Creating Lumped Difference nDim from %s"};
inline constexpr OperationTexts kRunningDifferenceTexts{"RunningDifference", "Difference",
                                                        "Creating Running Difference nDim from %s"};
inline constexpr OperationTexts kDeInterlaceTexts{"DeInterlace", "De Interlace",
                                                  "Creating De Interlace nDim from %s"};

// Stores the differences in the buffer into the result plane by the mode,
// with the source class's range [minimum, maximum] for Clipped.
template <ImageType T>
void StoreDifference(const float* buffer, std::uint8_t* plane, std::size_t pixels,
                     ImageResultType mode, double minimum, double maximum) {
    using Cells = PlaneCells<T>;
    using Cell = typename Cells::Cell;
    if (mode == pixelfamily::Signed) {
        float* out = reinterpret_cast<float*>(plane);
        for (std::size_t p = 0; p < pixels; ++p) {
            if constexpr (Cells::kColour)
                out[p] = ChannelLuminance(buffer + 3 * p);
            else
                out[p] = buffer[p];
        }
        return;
    }
    Cell* out = reinterpret_cast<Cell*>(plane);
    const bool clipped = mode == pixelfamily::Clipped;
    for (std::size_t i = 0; i < pixels * Cells::kChannels; ++i) {
        const double v = buffer[i];
        if constexpr (Cells::kColour) {
            out[i] = ClampToByte(clipped ? v : std::fabs(v));
        } else if constexpr (T == MM_32_BIT_FLOAT) {
            out[i] = pixelfamily::NearestFloat(!clipped          ? std::fabs(v)
                                               : !(v >= minimum) ? minimum
                                               : v > maximum     ? maximum
                                                                 : v);
        } else {
            pixelfamily::StoreDouble(out[i], !clipped      ? std::fabs(v)
                                             : v < minimum ? minimum
                                             : v > maximum ? maximum
                                                           : v);
        }
    }
}

// Whether the differences of a class are small integers: cells of at most
// 16 bits, whose difference is exact in single precision, so that it can be
// taken and stored in integers with the same result.
template <ImageType T>
inline constexpr bool kSmallIntegerCells =
    !PlaneCells<T>::kColour && std::is_integral_v<typename PlaneCells<T>::Cell> &&
    sizeof(typename PlaneCells<T>::Cell) <= 2;

// The bounds of Clipped for integer differences d (|d| < 2^17): d below
// `minimum` is d below `below` and stores `low`, d above `maximum` is d
// above `above` and stores `high`, as the float steps decide and store.
template <class Cell> struct IntegerClip {
    std::int32_t below;
    std::int32_t above;
    Cell low;
    Cell high;

    IntegerClip(double minimum, double maximum) {
        constexpr double kBeyond = double(1 << 20);
        below = std::isnan(minimum)
                    ? INT32_MIN
                    : std::int32_t(std::clamp(std::ceil(minimum), -kBeyond, kBeyond));
        above = std::isnan(maximum)
                    ? INT32_MAX
                    : std::int32_t(std::clamp(std::floor(maximum), -kBeyond, kBeyond));
        pixelfamily::StoreDouble(low, minimum);
        pixelfamily::StoreDouble(high, maximum);
    }
};

// Pixels of one piece of a difference: its floats stay in the first-level
// cache between the steps.
inline constexpr std::size_t kDifferencePiecePixels = 2048;

// The differences of planes `first` and `second` over pixels [begin, end)
// into the result plane by the mode.
template <ImageType T>
void DifferencePiece(const typename PlaneCells<T>::Cell* __restrict first,
                     const typename PlaneCells<T>::Cell* __restrict second,
                     std::uint8_t* __restrict plane, std::size_t begin, std::size_t end, float sign,
                     ImageResultType mode, double minimum, double maximum) {
    using Cells = PlaneCells<T>;
    using Cell = typename Cells::Cell;
    if constexpr (kSmallIntegerCells<T>) {
        if (mode != pixelfamily::Signed) {
            const Cell* __restrict a = sign < 0 ? second : first;
            const Cell* __restrict b = sign < 0 ? first : second;
            Cell* __restrict out = reinterpret_cast<Cell*>(plane);
            if (mode != pixelfamily::Clipped) {
                for (std::size_t i = begin; i < end; ++i) {
                    const std::int32_t d = std::int32_t(b[i]) - std::int32_t(a[i]);
                    out[i] = Cell(d < 0 ? -d : d);
                }
                return;
            }
            const IntegerClip<Cell> clip(minimum, maximum);
            for (std::size_t i = begin; i < end; ++i) {
                const std::int32_t d = std::int32_t(b[i]) - std::int32_t(a[i]);
                out[i] = d < clip.below ? clip.low : d > clip.above ? clip.high : Cell(d);
            }
            return;
        }
    }
    constexpr std::size_t kChannels = Cells::kChannels;
    const std::size_t outBytes =
        mode == pixelfamily::Signed ? sizeof(float) : sizeof(Cell) * kChannels;
    float buffer[kDifferencePiecePixels * kChannels];
    for (std::size_t p = begin; p < end; p += kDifferencePiecePixels) {
        const std::size_t pixels = std::min(kDifferencePiecePixels, end - p);
        const std::size_t cells = pixels * kChannels;
        NegateCells(buffer, first + p * kChannels, cells);
        DifferenceCells(buffer, second + p * kChannels, cells, sign);
        StoreDifference<T>(buffer, plane + p * outBytes, pixels, mode, minimum, maximum);
    }
}

// LumpedDifference and RunningDifference of a source object of class D.
template <class D> MM_IMAGE_HANDLE DifferencePlanes(D& source, bool running) {
    constexpr ImageType T = D::kType;
    using Cells = PlaneCells<T>;
    using Cell = typename Cells::Cell;
    const int dim = source.DimensionOfInterest;
    const std::uint32_t S = source.MaxVector.Position[dim];
    MM_VECTOR sizes = source.MaxVector;
    const bool clamped = ClampRange(source, S, std::int32_t(S) - 1);
    const std::uint32_t R = std::uint32_t(source.Range);
    if (clamped)
        sizes.Position[dim] = 1;
    else
        sizes.Position[dim] = running ? S - R : (S - 1) / R;
    const ImageResultType mode = source.ResultType;
    const std::int32_t resultType = mode == pixelfamily::Signed ? MM_32_BIT_FLOAT : T;
    const float sign = source.Invert ? 1.0f : -1.0f;
    const std::size_t pixels = std::size_t(source.Width) * std::size_t(source.Height);
    OperationFrame frame(source, sizes, resultType,
                         running ? kRunningDifferenceTexts : kLumpedDifferenceTexts, 0, 1, false);
    if (!frame.Made())
        return 0;
    const double minimum = source.MinValue;
    const double maximum = source.MaxValue;
    ResultPlaneWrites writes(frame);
    // The pair (first, second) into result plane `k`, computed in scratch
    // a piece at a time on the band threads and handed to the leaf writers
    // whole, which store it while the next pairs are computed.
    const auto pair = [&](std::uint32_t first, std::uint32_t second, std::uint32_t k) {
        std::uint8_t* plane = writes.Begin(frame.At(k));
        {
            const SourcePlanes planes(source, frame, {first, second});
            const Cell* a = planes.Cells<Cell>(0);
            const Cell* b = planes.Cells<Cell>(1);
            const std::size_t pieces = (pixels + kPieceCells<float> - 1) / kPieceCells<float>;
            RunOverPieces(pieces, [&](std::uint32_t from, std::uint32_t to) {
                DifferencePiece<T>(a, b, plane, std::size_t(from) * kPieceCells<float>,
                                   std::min(pixels, std::size_t(to) * kPieceCells<float>), sign,
                                   mode, minimum, maximum);
            });
        }
        return writes.Commit(frame.At(first));
    };
    const std::int64_t N = frame.PositionCount();
    while (frame.NextPosition()) {
        const std::int64_t n = frame.PositionIndex();
        if (!running) {
            const std::int64_t G = sizes.Position[dim];
            std::uint32_t i = 0;
            for (std::int64_t j = 0; j < G && !frame.Cancelled(); ++j) {
                if (!pair(i, i + R, std::uint32_t(j)))
                    return 0;
                i += R;
                frame.Report(n * G + j + 1, G * N);
            }
        } else {
            for (std::uint32_t a = R; a < S && !frame.Cancelled(); ++a) {
                if (!pair(a - R, a, a - R))
                    return 0;
                frame.Report(n * S + a + 1, std::int64_t(S) * N);
            }
        }
    }
    if (!writes.Finish())
        return 0;
    return frame.Finish();
}

// DeInterlace of a source object of class D; 0, nothing made, for a source
// of one row, whose fields would have no rows.
template <class D> MM_IMAGE_HANDLE DeInterlacePlanes(D& source) {
    const int dim = source.DimensionOfInterest;
    const std::int64_t H = source.Height;
    if (H < 2)
        return 0;
    MM_VECTOR sizes = source.MaxVector;
    sizes.Position[1] = std::uint32_t(H / 2);
    sizes.Position[dim] *= 2;
    OperationFrame frame(source, sizes, D::kType, kDeInterlaceTexts, 0, 2, true);
    if (!frame.Made())
        return 0;
    std::uint8_t* even = frame.Plane(0);
    std::uint8_t* odd = frame.Plane(1);
    const std::size_t rowBytes = std::size_t(source.Width) * std::size_t(source.BytesPerPixel);
    const std::int64_t Q = frame.PositionCount();
    for (std::int64_t q = 0; frame.NextPosition(); ++q) {
        const MM_VECTOR at = frame.Position();
        const std::uint32_t m = at.Position[dim];
        MM_VECTOR e = at;
        e.Position[dim] = 2 * m;
        MM_VECTOR o = at;
        o.Position[dim] = 2 * m + 1;
        source.SetVector(at, 1);
        for (std::int64_t f = 0; f < H - 1; f += 2) {
            std::memcpy(even + std::size_t(f / 2) * rowBytes,
                        source.DataStart + std::size_t(f) * rowBytes, rowBytes);
            std::memcpy(odd + std::size_t(f / 2) * rowBytes,
                        source.DataStart + std::size_t(f + 1) * rowBytes, rowBytes);
            frame.Report((2 * q + 1) * H + f, 2 * Q * H);
        }
        // Both fields are planes of the one result: its two pixel objects'
        // scratch planes go to their leaves whole.
        if (!frame.WritePlane(e, 0) || !frame.WritePlane(o, 1))
            return 0;
        frame.CopyStamp(at, e);
        frame.CopyStamp(at, o, 20.0);
        frame.Preview(o);
    }
    return frame.Finish();
}

} // namespace stackxform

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

#include "nd_sums.h"

#include <cmath>
#include <cstring>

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
    const std::size_t cells = pixels * Cells::kChannels;
    OperationFrame frame(source, sizes, resultType,
                         running ? kRunningDifferenceTexts : kLumpedDifferenceTexts, cells, 1,
                         false);
    if (!frame.Made())
        return 0;
    TImage& result = frame.Result();
    float* buffer = frame.Buffer();
    const auto cellsOf = [&] { return reinterpret_cast<const Cell*>(source.DataStart); };
    // The pair (first, second) into result plane `plane`.
    const auto pair = [&](std::uint32_t first, std::uint32_t second, std::uint32_t plane,
                          bool firstSelected) {
        result.SetVector(frame.At(plane), 0);
        frame.CopyStamp(frame.At(first), frame.At(plane));
        if (!firstSelected)
            source.SetVector(frame.At(first), 1);
        NegateCells(buffer, cellsOf(), cells);
        source.SetVector(frame.At(second), 1);
        DifferenceCells(buffer, cellsOf(), cells, sign);
        StoreDifference<T>(buffer, result.DataStart, pixels, mode, source.MinValue,
                           source.MaxValue);
    };
    const std::int64_t N = frame.PositionCount();
    while (frame.NextPosition()) {
        const std::int64_t n = frame.PositionIndex();
        if (!running) {
            const std::int64_t G = sizes.Position[dim];
            // The second plane of a pair stays selected as the first of the
            // next.
            source.SetVector(frame.At(0), 1);
            std::uint32_t i = 0;
            for (std::int64_t j = 0; j < G && !frame.Cancelled(); ++j) {
                pair(i, i + R, std::uint32_t(j), true);
                i += R;
                frame.Report(n * G + j + 1, G * N);
                frame.Preview(frame.At(std::uint32_t(j)));
                result.Clean = 0;
            }
        } else {
            for (std::uint32_t a = R; a < S && !frame.Cancelled(); ++a) {
                pair(a - R, a, a - R, false);
                frame.Report(n * S + a + 1, std::int64_t(S) * N);
                frame.Preview(frame.At(a - R));
                result.Clean = 0;
            }
        }
    }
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
    TImage& even = frame.Result(0);
    TImage& odd = frame.Result(1);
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
        even.SetVector(e, 0);
        odd.SetVector(o, 0);
        frame.CopyStamp(at, e);
        frame.CopyStamp(at, o, 20.0);
        for (std::int64_t f = 0; f < H - 1; f += 2) {
            std::memcpy(even.DataStart + std::size_t(f / 2) * rowBytes,
                        source.DataStart + std::size_t(f) * rowBytes, rowBytes);
            std::memcpy(odd.DataStart + std::size_t(f / 2) * rowBytes,
                        source.DataStart + std::size_t(f + 1) * rowBytes, rowBytes);
            frame.Report((2 * q + 1) * H + f, 2 * Q * H);
        }
        frame.Preview(o);
        even.Clean = 0;
        odd.Clean = 0;
    }
    return frame.Finish();
}

} // namespace stackxform

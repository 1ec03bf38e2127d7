// Sums and averages along the dimension of interest, lumped (each run of
// Range planes to one plane) or running (each window of Range planes, moved
// on by subtracting the leaving plane, then adding the entering one). The
// sums are single-precision, added in plane order: integer exactness ends at
// 2^24, as the operations are defined.
#pragma once

#include "operation_frame.h"
#include "plane_cells.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace stackxform {

// Clamps Range to `whole` when it is not below the source's size S along
// the dimension, compared unsigned (so a negative Range counts as larger);
// answers whether it did.
inline bool ClampRange(TImage& source, std::uint32_t S, std::int32_t whole) {
    if (std::uint32_t(source.Range) < S)
        return false;
    source.Range = whole;
    return true;
}

inline constexpr OperationTexts kLumpedSumTexts{"LumpedSUM", "SUM",
                                                "Creating Lumped SUM nDim from %s"};
inline constexpr OperationTexts kRunningSumTexts{"RunningSUM", "SUM",
                                                 "Creating Running SUM nDim from %s"};
inline constexpr OperationTexts kLumpedAverageTexts{"LumpedAverage", "Average",
                                                    "Creating Lumped Average nDim from %s"};
inline constexpr OperationTexts kRunningAverageTexts{"RunningAverage", "Average",
                                                     "Creating Running Average nDim from %s"};

// Stores the buffer's cells [begin, end) into the result plane: sums as
// floats (colour clamped to a byte per channel), averages divided by R in
// the source's type (integers truncated, floats not).
template <ImageType T>
void StoreSumCells(const float* buffer, std::uint8_t* plane, std::size_t begin, std::size_t end,
                   bool average, std::int32_t R) {
    using Cell = typename PlaneCells<T>::Cell;
    if (!average) {
        if constexpr (PlaneCells<T>::kColour) {
            for (std::size_t i = begin; i < end; ++i)
                plane[i] = ClampToByte(buffer[i]);
        } else {
            float* out = reinterpret_cast<float*>(plane);
            for (std::size_t i = begin; i < end; ++i)
                out[i] = buffer[i];
        }
        return;
    }
    Cell* out = reinterpret_cast<Cell*>(plane);
    const double divisor = R;
    for (std::size_t i = begin; i < end; ++i) {
        const double value = double(buffer[i]) / divisor;
        if constexpr (PlaneCells<T>::kColour)
            out[i] = ClampToByte(value);
        else
            pixelfamily::StoreDouble(out[i], value);
    }
}

// LumpedSum, RunningSum, LumpedAverage, RunningAverage of a source object
// of pixel class D.
template <class D> MM_IMAGE_HANDLE SumPlanes(D& source, bool running, bool average) {
    constexpr ImageType T = D::kType;
    using Cells = PlaneCells<T>;
    const int dim = source.DimensionOfInterest;
    const std::uint32_t S = source.MaxVector.Position[dim];
    MM_VECTOR sizes = source.MaxVector;
    if (ClampRange(source, S, std::int32_t(S)))
        sizes.Position[dim] = 1;
    else
        sizes.Position[dim] =
            running ? S - std::uint32_t(source.Range) + 1 : S / std::uint32_t(source.Range);
    const std::int32_t R = source.Range;
    const std::int32_t resultType = average || Cells::kColour ? T : MM_32_BIT_FLOAT;
    const OperationTexts& texts = running ? (average ? kRunningAverageTexts : kRunningSumTexts)
                                          : (average ? kLumpedAverageTexts : kLumpedSumTexts);
    const std::size_t rowCells = std::size_t(source.Width) * Cells::kChannels;
    const std::size_t cells = rowCells * std::size_t(source.Height);
    OperationFrame frame(source, sizes, resultType, texts, cells, 1, false);
    if (!frame.Made())
        return 0;
    float* buffer = frame.Buffer();
    std::uint8_t* plane = frame.Plane();
    const auto add = [&](std::uint32_t at) {
        source.SetVector(frame.At(at), 1);
        AddCells(buffer, reinterpret_cast<const typename Cells::Cell*>(source.DataStart), cells);
    };
    const auto store = [&] { StoreSumCells<T>(buffer, plane, 0, cells, average, R); };
    // The plane at index k goes to the store, with the stamp of the source
    // plane at `from`, once its leaf exists.
    const auto write = [&](std::uint32_t k, std::uint32_t from) {
        if (!frame.WritePlane(frame.At(k)))
            return false;
        frame.CopyStamp(frame.At(from), frame.At(k));
        return true;
    };
    const std::int64_t N = frame.PositionCount();
    const std::int64_t H = source.Height;
    if (!running) {
        const std::int64_t G = S / std::uint32_t(R);
        while (frame.NextPosition()) {
            const std::int64_t n = frame.PositionIndex();
            std::uint32_t i = 0;
            for (std::int64_t k = 0; k < G && !frame.Cancelled(); ++k) {
                std::fill(buffer, buffer + cells, 0.0f);
                while (i < std::uint32_t((k + 1) * R))
                    add(i++);
                if (average) {
                    store();
                    frame.Report(n * G + k + 1, G * N);
                } else {
                    // The sum reports after every row it stores.
                    for (std::int64_t row = 0; row < H; ++row) {
                        StoreSumCells<T>(buffer, plane, std::size_t(row) * rowCells,
                                         std::size_t(row + 1) * rowCells, false, R);
                        frame.Report(n * G * H + k * H + row, G * H * N);
                    }
                }
                if (!write(std::uint32_t(k), std::uint32_t(k * R)))
                    return 0;
                frame.Preview(frame.At(std::uint32_t(k)));
            }
        }
        return frame.Finish();
    }
    while (frame.NextPosition()) {
        const std::int64_t n = frame.PositionIndex();
        std::fill(buffer, buffer + cells, 0.0f);
        for (std::uint32_t u = 0; u < std::uint32_t(R); ++u)
            add(u);
        store();
        if (!write(0, 0))
            return 0;
        for (std::uint32_t u = std::uint32_t(R); u < S && !frame.Cancelled(); ++u) {
            const std::uint32_t v = u - std::uint32_t(R) + 1;
            source.SetVector(frame.At(u - std::uint32_t(R)), 1);
            SubtractCells(buffer, reinterpret_cast<const typename Cells::Cell*>(source.DataStart),
                          cells);
            add(u);
            store();
            if (!write(v, v))
                return 0;
            frame.Report(n * S + u + 1, std::int64_t(S) * N);
            frame.Preview(frame.At(v));
        }
    }
    return frame.Finish();
}

} // namespace stackxform

// Brightest and darkest along the dimension of interest, lumped (each run
// of Range planes to one plane) or running (each window of Range planes),
// and their encodings, which record where the extreme lies in the
// dimension's calibrated units (stamp position x resolution + origin).
//
// The comparisons are strict, so the earliest plane holding the extreme
// wins, and start from the class's limits brought to the pixel (16-bit
// darkest starts at 65535, binary at 1). Floats: brightest lets the plane
// in whenever the kept value is not >= it (a NaN on either side), darkest
// only between ordered values. Colour compares each byte by itself.
#pragma once

#include "nd_sums.h"
#include "result_naming.h"
#include "source_planes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace stackxform {

inline constexpr OperationTexts kLumpedBrightestTexts{"LumpedBrightest", "Brightest",
                                                      "Creating Lumped Brightest nDim from %s"};
inline constexpr OperationTexts kRunningBrightestTexts{"RunningBrightest", "Brightest",
                                                       "Creating Running Brightest nDim from %s"};
inline constexpr OperationTexts kLumpedDarkestTexts{"LumpedDarkest", "Darkest",
                                                    "Creating Lumped Darkest nDim from %s"};
inline constexpr OperationTexts kRunningDarkestTexts{"RunningDarkest", "Darkest",
                                                     "Creating Running Darkest nDim from %s"};
inline constexpr OperationTexts kLumpedBrightestEncodingTexts{
    "LumpedBrightestEncoding", "Brightest Encoding",
    "Creating Lumped Brightest Encoding nDim from %s"};
inline constexpr OperationTexts kRunningBrightestEncodingTexts{
    "RunningBrightestEncoding", "Brightest Encoding",
    "Creating Running Brightest Encoding nDim from %s"};
inline constexpr OperationTexts kLumpedDarkestEncodingTexts{
    "LumpedDarkestEncoding", "Darkest Encoding", "Creating Lumped Darkest Encoding nDim from %s"};
inline constexpr OperationTexts kRunningDarkestEncodingTexts{
    "RunningDarkestEncoding", "Darkest Encoding", "Creating Running Darkest Encoding nDim from %s"};

// The start cell of a class limit: truncated to an integer whose low bits
// are stored, or the nearest float.
template <class Cell> Cell StartCell(double limit) {
    Cell cell{};
    pixelfamily::StoreDouble(cell, limit);
    return cell;
}

// Whether `cell` replaces `kept`.
template <bool Brightest, class Cell> inline bool Replaces(Cell cell, Cell kept) {
    if constexpr (Brightest)
        return !(kept >= cell);
    else
        return kept > cell;
}

// Planes folded in one sweep over the kept cells: few enough streams for
// the memory's prefetching, and kept read and written once per this many
// source planes instead of once per plane.
inline constexpr std::uint32_t kSweepPlanes = 8;

// kept = the extreme of kept and the planes plane .. plane + G - 1 of
// `planes`, in this order, over cells [begin, begin + count).
template <bool Brightest, std::uint32_t G, class Cell>
inline void FoldSweep(Cell* kept, const SourcePlanes& planes, std::uint32_t plane,
                      std::size_t begin, std::size_t count) {
    const Cell* __restrict from[G];
    for (std::uint32_t g = 0; g < G; ++g)
        from[g] = planes.Cells<Cell>(plane + g) + begin;
    Cell* __restrict out = kept + begin;
    for (std::size_t i = 0; i < count; ++i) {
        Cell value = out[i];
        for (std::uint32_t g = 0; g < G; ++g)
            value = Replaces<Brightest>(from[g][i], value) ? from[g][i] : value;
        out[i] = value;
    }
}

// Cells of one piece of a fold: the kept piece stays in the second-level
// cache while the planes sweep over it.
template <class Cell> inline constexpr std::size_t kPieceCells = 65536 / sizeof(Cell);

// kept = the extreme of kept and every plane of `planes`, in their order,
// over cells [0, cells), a piece at a time on the band threads; with
// `restart` each piece of kept is set to `start` first.
template <bool Brightest, class Cell>
void FoldPlanes(Cell* kept, const SourcePlanes& planes, std::size_t cells, bool restart,
                Cell start) {
    constexpr std::size_t kPiece = kPieceCells<Cell>;
    RunOverPieces((cells + kPiece - 1) / kPiece, [&](std::uint32_t first, std::uint32_t end) {
        for (std::size_t piece = first; piece < end; ++piece) {
            const std::size_t begin = piece * kPiece;
            const std::size_t count = std::min(kPiece, cells - begin);
            if (restart)
                std::fill(kept + begin, kept + begin + count, start);
            std::uint32_t plane = 0;
            for (; plane + kSweepPlanes <= planes.Count(); plane += kSweepPlanes)
                FoldSweep<Brightest, kSweepPlanes>(kept, planes, plane, begin, count);
            for (; plane < planes.Count(); ++plane)
                FoldSweep<Brightest, 1>(kept, planes, plane, begin, count);
        }
    });
}

// kept = the extreme of kept and cells, cell by cell, and where a cell
// replaces, its channel's result gets v.
template <bool Brightest, int Channels, class Cell>
inline void FoldEncoding(Cell* __restrict kept, const Cell* __restrict cells, std::size_t pixels,
                         const std::array<float*, 3>& results, float v) {
    for (std::size_t p = 0; p < pixels; ++p) {
        for (int c = 0; c < Channels; ++c) {
            const std::size_t i = p * Channels + std::size_t(c);
            if (Replaces<Brightest>(cells[i], kept[i])) {
                kept[i] = cells[i];
                results[std::size_t(c)][p] = v;
            }
        }
    }
}

// The result size along the dimension and the Range left, as sums and
// averages count them.
inline std::uint32_t ResultPlaneCount(TImage& source, std::uint32_t S, bool running) {
    if (ClampRange(source, S, std::int32_t(S)))
        return 1;
    const std::uint32_t R = std::uint32_t(source.Range);
    return running ? S - R + 1 : S / R;
}

// LumpedBrightest, RunningBrightest, LumpedDarkest, RunningDarkest of a
// source object of class D.
template <bool Brightest, class D> MM_IMAGE_HANDLE ExtremePlanes(D& source, bool running) {
    constexpr ImageType T = D::kType;
    using Cells = PlaneCells<T>;
    using Cell = typename Cells::Cell;
    const int dim = source.DimensionOfInterest;
    const std::uint32_t S = source.MaxVector.Position[dim];
    MM_VECTOR sizes = source.MaxVector;
    sizes.Position[dim] = ResultPlaneCount(source, S, running);
    const std::uint32_t R = std::uint32_t(source.Range);
    const OperationTexts& texts = Brightest
                                      ? (running ? kRunningBrightestTexts : kLumpedBrightestTexts)
                                      : (running ? kRunningDarkestTexts : kLumpedDarkestTexts);
    const std::size_t cells =
        std::size_t(source.Width) * std::size_t(source.Height) * Cells::kChannels;
    const Cell start = StartCell<Cell>(Brightest ? source.MinValue : source.MaxValue);
    OperationFrame frame(source, sizes, T, texts, 0, 1, false);
    if (!frame.Made())
        return 0;
    Cell* kept = reinterpret_cast<Cell*>(frame.Plane());
    const std::int64_t N = frame.PositionCount();
    const std::int64_t G = S / R;
    const std::uint32_t planes = sizes.Position[dim];
    while (frame.NextPosition()) {
        const std::int64_t n = frame.PositionIndex();
        for (std::uint32_t k = 0; k < planes && !frame.Cancelled(); ++k) {
            const std::uint32_t first = running ? k : k * R;
            for (std::uint32_t batch = first; batch < first + R; batch += SourcePlanes::kMost) {
                const std::uint32_t count = std::min(SourcePlanes::kMost, first + R - batch);
                FoldPlanes<Brightest>(kept, SourcePlanes(source, frame, batch, count), cells,
                                      batch == first, start);
                // Brightest reports for every plane it reads, even after a
                // cancel within the group.
                if constexpr (Brightest) {
                    for (std::uint32_t i = batch; i < batch + count; ++i) {
                        if (running)
                            frame.Report(n * S + i + 1, std::int64_t(S) * N);
                        else
                            frame.Report(n * G + k + 1, G * N);
                    }
                }
            }
            if constexpr (!Brightest) {
                if (running)
                    frame.Report(n * S + k + R + 1, std::int64_t(S) * N);
                else
                    frame.Report(n * G + k + 1, G * N);
            }
            if (!frame.WritePlane(frame.At(k)))
                return 0;
            frame.CopyStamp(frame.At(first), frame.At(k));
            frame.Preview(frame.At(k));
        }
    }
    return frame.Finish();
}

// The names of a colour encoding's three results: the operation's suffix
// and the channel.
inline constexpr const char* kChannelNames[3] = {"Blue", "Green", "Red"};

// LumpedBrightestEncoding ... RunningDarkestEncoding of a source object of
// class D: one float result, or three (blue, green, red) for colour, the
// blue one returned and the others left in the store under their names.
template <bool Brightest, class D> MM_IMAGE_HANDLE EncodingPlanes(D& source, bool running) {
    constexpr ImageType T = D::kType;
    using Cells = PlaneCells<T>;
    using Cell = typename Cells::Cell;
    constexpr int kChannels = Cells::kChannels;
    const int dim = source.DimensionOfInterest;
    const std::uint32_t S = source.MaxVector.Position[dim];
    MM_VECTOR sizes = source.MaxVector;
    sizes.Position[dim] = ResultPlaneCount(source, S, running);
    const std::uint32_t R = std::uint32_t(source.Range);
    const OperationTexts& texts =
        Brightest ? (running ? kRunningBrightestEncodingTexts : kLumpedBrightestEncodingTexts)
                  : (running ? kRunningDarkestEncodingTexts : kLumpedDarkestEncodingTexts);
    const std::size_t pixels = std::size_t(source.Width) * std::size_t(source.Height);
    const std::size_t cells = pixels * kChannels;
    const Cell start = StartCell<Cell>(Brightest ? source.MinValue : source.MaxValue);
    // The extreme so far per cell, in the source's type; the result planes
    // hold only where it was met.
    std::vector<Cell> kept;
    const auto prepare = [&](OperationFrame& made) -> bool {
        if constexpr (Cells::kColour) {
            SetResultName(made.ResultHandle(), source.ImageHandle,
                          (std::string(texts.suffix) + kChannelNames[0]).c_str());
            for (int c = 1; c < 3; ++c)
                if (!made.AddCompanion((std::string(texts.suffix) + kChannelNames[c]).c_str()))
                    return false;
        }
        try {
            kept.resize(cells);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    };
    OperationFrame frame(source, sizes, MM_32_BIT_FLOAT, texts, 0, 1, false, prepare);
    if (!frame.Made())
        return 0;
    const std::int64_t N = frame.PositionCount();
    const std::int64_t G = S / R;
    const std::uint32_t planes = sizes.Position[dim];
    while (frame.NextPosition()) {
        const std::int64_t n = frame.PositionIndex();
        const double resolution = MM_GetResolution(source.ImageHandle, dim);
        const double origin = MM_GetOrigin(source.ImageHandle, dim);
        for (std::uint32_t k = 0; k < planes && !frame.Cancelled(); ++k) {
            const std::uint32_t first = running ? k : k * R;
            // Each channel's result plane in scratch, zero where no plane
            // replaces, to its leaf whole once the group is folded.
            std::array<float*, 3> results{};
            for (int c = 0; c < kChannels; ++c) {
                results[std::size_t(c)] = reinterpret_cast<float*>(frame.Plane(c));
                std::fill(results[std::size_t(c)], results[std::size_t(c)] + pixels, 0.0f);
            }
            std::fill(kept.begin(), kept.end(), start);
            for (std::uint32_t i = first; i < first + R; ++i) {
                source.SetVector(frame.At(i), 1);
                MM_STAMP stamp{};
                MM_GetStamp(source.ImageHandle, &stamp, frame.At(i));
                const float v = pixelfamily::NearestFloat(
                    MM_GetStampPosition(&stamp, dim) * resolution + origin);
                FoldEncoding<Brightest, kChannels>(kept.data(),
                                                   reinterpret_cast<const Cell*>(source.DataStart),
                                                   pixels, results, v);
            }
            MM_STAMP stamp{};
            MM_GetStamp(source.ImageHandle, &stamp, frame.At(first));
            for (int c = 0; c < kChannels; ++c) {
                if (!frame.WritePlane(frame.At(k), c))
                    return 0;
                MM_SetStamp(frame.Result(c).ImageHandle, &stamp, frame.At(k));
            }
            if (running)
                frame.Report(n * S + k + R + 1, std::int64_t(S) * N);
            else
                frame.Report(n * G + k + 1, G * N);
            frame.Preview(frame.At(k));
        }
    }
    return frame.Finish();
}

} // namespace stackxform

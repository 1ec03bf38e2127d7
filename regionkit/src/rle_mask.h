// Run-length mask blocks as the measurements read them: the block locked
// and its header checked, and its runs clipped to the plane they measure.
#pragma once

#include "regionkit/regionkit.h"

#include "platform/global_memory.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace regionkit {

// A run inside a plane: columns start .. end (inclusive) of row line, with
// 0 <= start <= end < width and 0 <= line < height.
struct MaskRun {
    std::int32_t line = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;

    std::int32_t length() const { return end - start + 1; }
};

// A mask block locked while the object lives. It holds when the block can
// be locked and record 0 counts n runs with 0 <= n and (n + 1) x 8 bytes
// inside the block; a block with any other header is refused, so that no
// reader passes its end.
class LockedMask {
public:
    explicit LockedMask(std::uint32_t handle);

    explicit operator bool() const { return records_ != nullptr; }
    // Records 1 .. n.
    std::span<const RLE> runs() const { return {records_ + 1, count_}; }

private:
    platform::GlobalLockGuard block_;
    const RLE* records_ = nullptr;
    std::size_t count_ = 0;
};

// The runs cut to a plane of width x height: rows outside it dropped,
// columns cut to 0 .. width - 1, runs left without pixels (and runs whose
// end lies before their start) dropped.
std::vector<MaskRun> ClipRuns(std::span<const RLE> runs, std::uint32_t width, std::uint32_t height);

// The clipped runs of a mask block; nothing when the block is refused.
std::optional<std::vector<MaskRun>> ReadClippedMask(std::uint32_t handle, std::uint32_t width,
                                                    std::uint32_t height);

// Smallest box holding every run (inclusive ends); nothing without runs.
struct RunBox {
    std::int32_t xMin = 0;
    std::int32_t xMax = 0;
    std::int32_t yMin = 0;
    std::int32_t yMax = 0;
};
std::optional<RunBox> BoxOfRuns(std::span<const MaskRun> runs);

} // namespace regionkit

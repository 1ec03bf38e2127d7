#include "rle_mask.h"

#include "platform/global_memory.h"

#include <algorithm>
#include <utility>

namespace regionkit {

LockedMask::LockedMask(std::uint32_t handle) {
    platform::GlobalLockGuard block(handle, sizeof(RLE));
    if (!block)
        return;
    const auto* records = block.as<const RLE>();
    const std::int16_t n = records[0].Line;
    if (n < 0 || (std::size_t(n) + 1) * sizeof(RLE) > block.size())
        return;
    block_ = std::move(block);
    records_ = records;
    count_ = std::size_t(n);
}

std::vector<MaskRun> ClipRuns(std::span<const RLE> runs, std::uint32_t width,
                              std::uint32_t height) {
    std::vector<MaskRun> out;
    out.reserve(runs.size());
    const std::int64_t lastColumn = std::int64_t(width) - 1;
    for (const RLE& r : runs) {
        if (r.Line < 0 || std::uint32_t(r.Line) >= height)
            continue;
        const std::int64_t start = std::max<std::int64_t>(r.Start, 0);
        const std::int64_t end = std::min<std::int64_t>(r.End, lastColumn);
        if (start > end)
            continue;
        out.push_back({r.Line, std::int32_t(start), std::int32_t(end)});
    }
    return out;
}

std::optional<std::vector<MaskRun>> ReadClippedMask(std::uint32_t handle, std::uint32_t width,
                                                    std::uint32_t height) {
    LockedMask mask(handle);
    if (!mask)
        return std::nullopt;
    return ClipRuns(mask.runs(), width, height);
}

std::optional<RunBox> BoxOfRuns(std::span<const MaskRun> runs) {
    if (runs.empty())
        return std::nullopt;
    RunBox b{runs[0].start, runs[0].end, runs[0].line, runs[0].line};
    for (const MaskRun& r : runs) {
        b.xMin = std::min(b.xMin, r.start);
        b.xMax = std::max(b.xMax, r.end);
        b.yMin = std::min(b.yMin, r.line);
        b.yMax = std::max(b.yMax, r.line);
    }
    return b;
}

} // namespace regionkit

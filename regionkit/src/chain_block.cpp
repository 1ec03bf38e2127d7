#include "chain_block.h"

#include "progress.h"

#include "platform/global_memory.h"

#include <cstring>
#include <vector>

namespace regionkit {

namespace {

constexpr std::size_t kMaximumBlock = std::size_t{1} << 31;

// The codes of the segment through the points, with the progress reports
// of the links; nothing when the segment would pass the block limit.
std::optional<std::vector<std::uint8_t>> SegmentCodes(const Point* points, int count, bool close) {
    std::uint64_t total = 0;
    for (int i = 0; i + 1 < count; ++i)
        total += LinkLength(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    if (close)
        total += LinkLength(points[count - 1].x, points[count - 1].y, points[0].x, points[0].y);
    if (total > kMaximumBlock)
        return std::nullopt;
    std::vector<std::uint8_t> codes;
    codes.reserve(total);
    for (int i = 0; i + 1 < count; ++i) {
        CalculateChainLink(codes, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
        Progress().percent(static_cast<std::int16_t>(std::int64_t{i} * 100 / count));
    }
    if (close)
        CalculateChainLink(codes, points[count - 1].x, points[count - 1].y, points[0].x,
                           points[0].y);
    return codes;
}

// Writes header, codes, segment end and chain end at `at`; the block holds
// them (its size came from GrownSize).
void WriteSegment(std::uint8_t* block, std::size_t at, const Point& start,
                  const std::vector<std::uint8_t>& codes) {
    const std::int32_t header[3] = {0, start.x, start.y};
    std::memcpy(block + at, header, kHeaderBytes);
    std::uint8_t* p = block + at + kHeaderBytes;
    if (!codes.empty())
        std::memcpy(p, codes.data(), codes.size());
    p += codes.size();
    p[0] = kSegmentEnd;
    p[1] = kChainEnd;
    p[2] = kChainEnd;
}

// Resizes the unlocked block to `size` when it is smaller; false (block
// unchanged) when memory runs out.
bool GrowTo(std::uint32_t& block, std::size_t size) {
    if (GlobalSize(block) >= size)
        return true;
    if (size > kMaximumBlock)
        return false;
    const std::uint32_t grown = GlobalReAlloc(block, size, GMEM_MOVEABLE);
    if (grown == 0)
        return false;
    block = grown;
    return true;
}

} // namespace

std::uint32_t CreateChain(const Point* points, int count, bool close, const char* message) {
    if (!points || count < 1)
        return 0;
    std::uint32_t block = GlobalAlloc(GHND, kChainBlockStep);
    if (block == 0)
        return 0;
    Progress().percent(0);
    Progress().message(message);
    const auto codes = SegmentCodes(points, count, close);
    if (!codes || !GrowTo(block, GrownSize(kChainBlockStep, kHeaderBytes + codes->size()))) {
        GlobalFree(block);
        return 0;
    }
    {
        LockedChain chain(block);
        if (!chain) {
            GlobalFree(block);
            return 0;
        }
        WriteSegment(chain.data(), 0, points[0], *codes);
    }
    Progress().percent(100);
    return block;
}

std::uint32_t AppendChain(std::uint32_t block, const Point* points, int count, bool close) {
    if (block == 0)
        return 0;
    std::optional<std::size_t> endMark;
    std::size_t size = 0;
    {
        LockedChain chain(block);
        if (!chain) {
            GlobalFree(block);
            return 0;
        }
        size = chain.size();
        endMark = chain.walk([](const Segment&) {});
    }
    if (!points || count < 1 || !endMark)
        return 0;
    Progress().percent(0);
    Progress().message("Appending Chain");
    const auto codes = SegmentCodes(points, count, close);
    // The header is written where the end mark stood; the growth rule is
    // applied to it first, so that a mark near the block's end still
    // leaves room for the header.
    if (!codes || !GrowTo(block, GrownSize(size, *endMark + kHeaderBytes + codes->size())))
        return 0;
    {
        LockedChain chain(block);
        if (!chain)
            return 0;
        WriteSegment(chain.data(), *endMark, points[0], *codes);
    }
    Progress().percent(100);
    return block;
}

} // namespace regionkit

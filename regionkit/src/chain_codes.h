// Chain codes: the eight unit steps, the codes of a straight link between
// two points, and a bounded walk over the segments of a chain block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace regionkit {

inline constexpr std::uint8_t kSegmentEnd = 13;
inline constexpr std::uint8_t kChainEnd = 255;
inline constexpr std::size_t kHeaderBytes = 12;
inline constexpr std::size_t kChainBlockStep = 4096;

// Step (dx, dy) of each code; y grows downward, so "up" is dy = -1.
inline constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr int kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Number of codes of the link from (x1, y1) to (x2, y2): the larger of |dx|
// and |dy|.
std::uint64_t LinkLength(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);

// Appends the codes of the link. The longer axis moves one pixel per step,
// the other by its share, rounded half up (floor(p + 0.5)) so that links
// through negative coordinates step like those through positive ones.
void CalculateChainLink(std::vector<std::uint8_t>& codes, std::int32_t x1, std::int32_t y1,
                        std::int32_t x2, std::int32_t y2);

struct Segment {
    std::int32_t object = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    const std::uint8_t* codes = nullptr;
    std::size_t count = 0;
};

// Walks the segments of `size` bytes of chain, calling onSegment for each,
// and gives the index of the end mark; nothing when the chain runs past the
// block without its end mark or holds a byte >= 8 among its codes.
template <class F>
std::optional<std::size_t> WalkChain(const std::uint8_t* data, std::size_t size, F&& onSegment) {
    std::size_t i = 0;
    for (;;) {
        if (size - i < 2)
            return std::nullopt;
        if (data[i] == kChainEnd && data[i + 1] == kChainEnd)
            return i;
        if (size - i < kHeaderBytes)
            return std::nullopt;
        Segment s;
        std::memcpy(&s.object, data + i, 4);
        std::memcpy(&s.x, data + i + 4, 4);
        std::memcpy(&s.y, data + i + 8, 4);
        std::size_t j = i + kHeaderBytes;
        while (j < size && data[j] < 8)
            ++j;
        if (j >= size || data[j] != kSegmentEnd)
            return std::nullopt;
        s.codes = data + i + kHeaderBytes;
        s.count = j - (i + kHeaderBytes);
        onSegment(s);
        i = j + 1;
    }
}

// The block size the growth rule reaches when the write index ends at
// `index`: 4096 more each time the index passes size - 10.
std::size_t GrownSize(std::size_t size, std::size_t index);

} // namespace regionkit

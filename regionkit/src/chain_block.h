// Chain blocks in movable global memory: creating one from points,
// appending a segment, and reading one back under a lock.
#pragma once

#include "chain_codes.h"

#include "platform/global_memory.h"

#include <cstdint>

namespace regionkit {

struct Point {
    std::int32_t x;
    std::int32_t y;
};

// A new chain of one segment through `count` points (closed back to the
// first when `close`); 0 for no points, a chain beyond the 2 GiB block
// limit or no memory, with nothing left allocated.
std::uint32_t CreateChain(const Point* points, int count, bool close, const char* message);

// Adds a segment at the chain's end mark; the chain's current handle, or 0
// with the chain unchanged (no points, a chain without its end mark, no
// memory). A chain that cannot be locked is freed.
std::uint32_t AppendChain(std::uint32_t chain, const Point* points, int count, bool close);

// A chain block locked for the holder's lifetime.
class LockedChain {
public:
    explicit LockedChain(std::uint32_t handle) : block_(handle) {}

    explicit operator bool() const { return bool(block_); }
    std::uint8_t* data() const { return block_.as<std::uint8_t>(); }
    std::size_t size() const { return block_.size(); }

    template <class F> std::optional<std::size_t> walk(F&& onSegment) const {
        if (!block_)
            return std::nullopt;
        return WalkChain(data(), size(), onSegment);
    }

private:
    platform::GlobalLockGuard block_;
};

} // namespace regionkit

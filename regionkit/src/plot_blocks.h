// Locking the point and grid blocks that the plots and text files read:
// a block is only used when it holds at least what its record claims, so a
// record whose counts lie reaches nothing beyond its block.
#pragma once

#include "platform/global_memory.h"

#include <cstdint>
#include <limits>

namespace regionkit {

// Locks `handle` for the object's life when it is not 0 and its block holds
// at least `bytes`; false otherwise (a block that is too small is unlocked
// again at once).
class LockedPlotBlock {
public:
    LockedPlotBlock(std::uint32_t handle, std::uint64_t bytes)
        : block_(handle, bytes > std::numeric_limits<std::size_t>::max()
                             ? std::numeric_limits<std::size_t>::max()
                             : std::size_t(bytes)) {}

    explicit operator bool() const { return bool(block_); }
    template <class T> const T* as() const { return block_.as<const T>(); }

private:
    platform::GlobalLockGuard block_;
};

// a x b x c, or the largest value when the product does not fit (no
// block is that large).
inline std::uint64_t CheckedBytes(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (a != 0 && b > kMax / a)
        return kMax;
    const std::uint64_t ab = a * b;
    if (ab != 0 && c > kMax / ab)
        return kMax;
    return ab * c;
}

// A double as an int, truncated toward zero; NaN gives 0 and values beyond
// the int range give its ends.
inline int TruncToInt(double v) {
    if (!(v == v))
        return 0;
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

} // namespace regionkit

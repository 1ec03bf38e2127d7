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
    LockedPlotBlock(std::uint32_t handle, std::uint64_t bytes) : handle_(handle) {
        if (handle == 0 || bytes == std::numeric_limits<std::uint64_t>::max())
            return;
        data_ = GlobalLock(handle);
        if (data_ != nullptr && GlobalSize(handle) < bytes) {
            GlobalUnlock(handle);
            data_ = nullptr;
        }
    }
    ~LockedPlotBlock() {
        if (data_ != nullptr)
            GlobalUnlock(handle_);
    }
    LockedPlotBlock(const LockedPlotBlock&) = delete;
    LockedPlotBlock& operator=(const LockedPlotBlock&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    template <class T> const T* as() const { return static_cast<const T*>(data_); }

private:
    std::uint32_t handle_;
    void* data_ = nullptr;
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

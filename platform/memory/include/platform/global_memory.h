// Movable global memory: byte blocks behind 32-bit handles, as bitmaps,
// clipboard data and image files pass them between libraries. A handle is
// never handed out twice in a process (and is never 0, 0xFFFE or
// 0xFFFFFFFF), so a freed or unknown handle reaches nothing: it locks to
// null and has size 0. All functions may be called from any thread.
#pragma once

#include "platform/platform_export.h"

#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#endif

#include "platform/wintypes.h"

typedef uint32_t HGLOBAL;

#ifdef __cplusplus
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

extern "C" {
#else
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#endif

// A block of `bytes` bytes (zero-filled with GMEM_ZEROINIT); 0 when the
// memory cannot be had or the size passes 2 GiB (the 32-bit process limit).
TARVINE_PLATFORM_EXPORT HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// Resizes the block keeping its handle and its first bytes; new bytes are
// zero with GMEM_ZEROINIT. 0 (the block unchanged) for an unknown handle,
// no memory, or a locked block, whose address its holder still uses.
TARVINE_PLATFORM_EXPORT HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, UINT flags);
// The block's address, counting one more lock; null for an unknown handle.
TARVINE_PLATFORM_EXPORT void* GlobalLock(HGLOBAL block);
// Counts one lock off; TRUE while locks remain, FALSE once unlocked (and
// for an unknown or unlocked handle).
TARVINE_PLATFORM_EXPORT BOOL GlobalUnlock(HGLOBAL block);
// The block's size in bytes; 0 for an unknown handle.
TARVINE_PLATFORM_EXPORT size_t GlobalSize(HGLOBAL block);
// Frees the block: 0 on success, the handle itself for an unknown one.
TARVINE_PLATFORM_EXPORT HGLOBAL GlobalFree(HGLOBAL block);

#ifdef __cplusplus
} // extern "C"

namespace TARVINE_PLATFORM_EXPORT platform {

// One lock of a global block, undone on every path out. It holds nothing
// (false) for handle 0, for a block smaller than `minimumBytes` (unlocked
// again at once) and for an unknown handle.
//
//   platform::GlobalLockGuard block(dib, sizeof(BITMAPINFOHEADER));
//   if (!block)
//       return 0;
//   const auto* header = block.as<const BITMAPINFOHEADER>(); // block.size() bytes
class GlobalLockGuard {
public:
    GlobalLockGuard() = default;
    explicit GlobalLockGuard(HGLOBAL block, std::size_t minimumBytes = 0) {
        if (block == 0)
            return;
        void* data = GlobalLock(block);
        if (data == nullptr)
            return;
        const std::size_t size = GlobalSize(block);
        if (size < minimumBytes) {
            GlobalUnlock(block);
            return;
        }
        block_ = block;
        data_ = static_cast<std::byte*>(data);
        size_ = size;
    }
    GlobalLockGuard(GlobalLockGuard&& other) noexcept
        : block_(other.block_), data_(other.data_), size_(other.size_) {
        other.release();
    }
    GlobalLockGuard& operator=(GlobalLockGuard&& other) noexcept {
        if (this != &other) {
            unlock();
            block_ = other.block_;
            data_ = other.data_;
            size_ = other.size_;
            other.release();
        }
        return *this;
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
    ~GlobalLockGuard() { unlock(); }

    explicit operator bool() const { return data_ != nullptr; }
    HGLOBAL handle() const { return block_; }
    std::byte* bytes() const { return data_; }
    template <class T> T* as() const { return reinterpret_cast<T*>(data_); }
    // The block's size when it was locked (0 when nothing is held).
    std::size_t size() const { return size_; }
    // Unlocks now; the guard then holds nothing.
    void unlock() {
        if (data_ != nullptr)
            GlobalUnlock(block_);
        release();
    }

private:
    void release() {
        block_ = 0;
        data_ = nullptr;
        size_ = 0;
    }

    HGLOBAL block_ = 0;
    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

// Number of blocks alive in the process (for leak checks in tests).
std::size_t GlobalBlockCount();

// Makes one later GlobalAlloc or GlobalReAlloc fail, as when memory runs
// out: the one after `successes` more have succeeded. A negative count
// clears a pending failure. For tests of the callers' failure paths.
void FailGlobalAllocation(long long successes);

} // namespace platform

#endif

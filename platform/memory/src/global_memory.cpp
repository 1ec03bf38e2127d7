/*
 * Keeps malloc'd bytes behind handles in one mutex-guarded map that also holds each block's size
 * and lock count. The exported functions reach an entry through BlockTable::with, add or remove,
 * so a lookup and the change that follows it happen under one hold of the mutex. Memory comes from
 * allocate, which first checks whether a test has ordered a failure. Callers read and write the
 * bytes themselves outside the mutex.
 */
#include "platform/global_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

constexpr std::size_t kMaximumBlock = std::size_t{1} << 31;

struct Block {
    std::byte* data = nullptr;
    std::size_t size = 0;
    std::uint32_t locks = 0;
};

// One table per process; the library is shared, so every deliverable that
// passes a handle sees the same blocks.
class BlockTable {
public:
    HGLOBAL add(std::byte* data, std::size_t size) {
        std::lock_guard lock(mutex_);
        const HGLOBAL handle = nextHandle();
        if (handle == 0)
            return 0;
        blocks_.emplace(handle, Block{data, size, 0});
        return handle;
    }

    // Runs f on the entry, or on null for an unknown handle, while the mutex is held. The mutex is
    // not recursive, so f must not call back into the table, and the pointer must not outlive the
    // call.
    template <class F> auto with(HGLOBAL handle, F&& f) -> decltype(f(std::declval<Block*>())) {
        std::lock_guard lock(mutex_);
        const auto it = blocks_.find(handle);
        return f(it == blocks_.end() ? nullptr : &it->second);
    }

    bool remove(HGLOBAL handle) {
        std::byte* data = nullptr;
        {
            std::lock_guard lock(mutex_);
            const auto it = blocks_.find(handle);
            if (it == blocks_.end())
                return false;
            // The entry goes before the memory does, so of two threads freeing one handle only the
            // first finds the data.
            data = it->second.data;
            blocks_.erase(it);
        }
        std::free(data);
        return true;
    }

    std::size_t count() {
        std::lock_guard lock(mutex_);
        return blocks_.size();
    }

private:
    // Handles count up from 0x10 and are never reused; the values a caller
    // may take for "no block" or "invalid" are skipped.
    HGLOBAL nextHandle() {
        // After 0xFFFFFFFF the counter wraps to 0 and stays there, so add fails from then on
        // instead of repeating old handles.
        while (next_ != 0) {
            const HGLOBAL h = next_++;
            if (h != 0xFFFEu && h != 0xFFFFFFFFu)
                return h;
        }
        return 0;
    }

    std::mutex mutex_;
    std::unordered_map<HGLOBAL, Block> blocks_;
    HGLOBAL next_ = 0x10;
};

BlockTable& table() {
    // Never deleted, so handles still resolve in static destructors that run at exit.
    static BlockTable* instance = new BlockTable;
    return *instance;
}

// Allocations left before an injected failure; negative when none is due.
std::atomic<long long> allocationsBeforeFailure{-1};

bool injectedFailure() {
    long long left = allocationsBeforeFailure.load();
    while (left >= 0) {
        // With 1 pending, the first call swaps 1 for 0 and passes, the second swaps 0 for -1 and
        // fails, and the third sees -1 and passes. A lost race reloads left and tries again.
        if (allocationsBeforeFailure.compare_exchange_weak(left, left - 1))
            return left == 0;
    }
    return false;
}

std::byte* allocate(std::size_t bytes, bool zero) {
    if (injectedFailure())
        return nullptr;
    // At least one byte, so that a block of size 0 still has an address.
    const std::size_t real = bytes == 0 ? 1 : bytes;
    return static_cast<std::byte*>(zero ? std::calloc(real, 1) : std::malloc(real));
}

} // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    if (bytes > kMaximumBlock)
        return 0;
    std::byte* data = allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (!data)
        return 0;
    const HGLOBAL handle = table().add(data, bytes);
    // Out of handles: the table did not take the bytes, so they are freed here.
    if (handle == 0)
        std::free(data);
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags) {
    if (bytes > kMaximumBlock)
        return 0;
    return table().with(block, [&](Block* b) -> HGLOBAL {
        if (!b || b->locks != 0)
            return 0;
        // The new bytes are had before the old are touched, so a failure changes nothing. Growing
        // 4 bytes to 64 copies 4 and, if asked, clears 60; shrinking 64 to 2 copies 2.
        std::byte* data = allocate(bytes, false);
        if (!data)
            return 0;
        const std::size_t kept = bytes < b->size ? bytes : b->size;
        std::memcpy(data, b->data, kept);
        if (bytes > kept && (flags & GMEM_ZEROINIT) != 0)
            std::memset(data + kept, 0, bytes - kept);
        std::free(b->data);
        b->data = data;
        b->size = bytes;
        return block;
    });
}

void* GlobalLock(HGLOBAL block) {
    return table().with(block, [](Block* b) -> void* {
        if (!b)
            return nullptr;
        ++b->locks;
        return b->data;
    });
}

BOOL GlobalUnlock(HGLOBAL block) {
    return table().with(block, [](Block* b) -> BOOL {
        // Without the zero test an extra unlock would wrap the unsigned count and leave the block
        // locked.
        if (!b || b->locks == 0)
            return 0;
        --b->locks;
        return b->locks != 0 ? 1 : 0;
    });
}

std::size_t GlobalSize(HGLOBAL block) {
    return table().with(block, [](Block* b) -> std::size_t { return b ? b->size : 0; });
}

HGLOBAL GlobalFree(HGLOBAL block) {
    return table().remove(block) ? 0 : block;
}

} // extern "C"

namespace platform {

std::size_t GlobalBlockCount() {
    return table().count();
}

void FailGlobalAllocation(long long successes) {
    allocationsBeforeFailure.store(successes < 0 ? -1 : successes);
}

} // namespace platform

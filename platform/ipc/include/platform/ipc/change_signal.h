// A generation counter in shared memory with a wake-up that reaches waiters
// in every process mapping it (a shared futex, not the process-private one
// that std::atomic::wait uses).
#pragma once

#include "platform/platform_export.h"

#include <atomic>
#include <cstdint>

namespace platform {
namespace TARVINE_PLATFORM_EXPORT ipc {

static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free);

class ChangeSignal {
public:
    explicit ChangeSignal(std::atomic<uint32_t>* word) : word_(word) {}

    uint32_t generation() const { return word_->load(std::memory_order_acquire); }
    // Raises the generation and wakes every waiter in every process.
    void notify();
    // Wakes the waiters without a new generation (they find nothing new).
    void wakeAll();
    // Waits until the generation differs from `seen`, a wake arrives or
    // timeoutMs passes; returns the generation then.
    uint32_t wait(uint32_t seen, int64_t timeoutMs) const;

private:
    std::atomic<uint32_t>* word_;
};

} // namespace ipc
} // namespace platform

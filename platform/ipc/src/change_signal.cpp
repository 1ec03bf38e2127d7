/*
 * Puts waiters to sleep on the generation word itself through the raw futex system call, so one
 * word serves as both counter and wake-up address.
 */
#include "platform/ipc/change_signal.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace platform::ipc {

namespace {
long futex(std::atomic<uint32_t>* word, int op, uint32_t val, const timespec* timeout) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, val, timeout, nullptr, 0);
}
} // namespace

void ChangeSignal::notify() {
    word_->fetch_add(1, std::memory_order_acq_rel);
    wakeAll();
}

void ChangeSignal::wakeAll() {
    futex(word_, FUTEX_WAKE, INT_MAX, nullptr);
}

uint32_t ChangeSignal::wait(uint32_t seen, int64_t timeoutMs) const {
    uint32_t now = generation();
    if (now != seen)
        return now;
    timespec rel{};
    rel.tv_sec = static_cast<time_t>(timeoutMs / 1000);
    rel.tv_nsec = static_cast<long>((timeoutMs % 1000) * 1000000);
    // The kernel sleeps only while the word still equals seen, so a notify after the check above
    // is not missed.
    futex(word_, FUTEX_WAIT, seen, timeoutMs < 0 ? nullptr : &rel);
    return generation();
}

} // namespace platform::ipc

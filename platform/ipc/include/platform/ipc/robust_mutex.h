// A mutex that lives in memory shared between processes: recursive for the
// owning thread, waits with a time-out, and survives a holder that died (the
// next waiter gets it and is told so).
#pragma once

#include "platform/platform_export.h"

#include <pthread.h>

#include <cstdint>

namespace platform {
namespace TARVINE_PLATFORM_EXPORT ipc {

enum class LockResult {
    Acquired,
    Abandoned, // the previous holder ended while holding it; now ours
    TimedOut,
    Failed,
};

// Placement type: put one inside a shared mapping and call init() once,
// while no other process can reach it yet.
struct RobustMutex {
    pthread_mutex_t m;

    // 0 on success, else an errno value.
    int init();
    // Waits at most timeoutMs (negative: without limit).
    LockResult lock(int64_t timeoutMs);
    // What a lock call's return (0 or an errno value) means for this mutex;
    // an abandoned one is made usable again, its data used as found.
    LockResult lockResult(int rc);
    // 0 on success, else an errno value (EPERM: not the owner).
    int unlock();
};

} // namespace ipc
} // namespace platform

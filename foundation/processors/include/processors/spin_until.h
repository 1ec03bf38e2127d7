// Waiting for a thread on another processor by watching memory instead of
// sleeping: a sleeping thread costs whoever wakes it tens of microseconds
// on this kind of machine, a watching one costs nobody but its own
// processor. Worth it only where the watcher has a processor of its own.
#pragma once

#include <chrono>
#include <thread>

namespace processors {

// Tells the processor that this thread is waiting busily.
inline void PauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Polls ready() until it is true or `limit` has passed; whether it came
// true. The clock is read once every 64 polls.
template <class Ready> bool SpinUntil(Ready ready, std::chrono::microseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready())
                return true;
            PauseBriefly();
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
    }
}

} // namespace processors

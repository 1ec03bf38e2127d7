// The process's histogram buffers: one per channel index (16) and one for
// colour images (red, green and blue tables one after another), guarded by
// the named mutex "HistoGramContainer" that the mapping dialog holds while
// it reads them.
#pragma once

#include "platform/ipc/named_mutex.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tonescale {

inline constexpr std::size_t kBins = 4096;
inline constexpr int kChannelBuffers = 16;

// A guard's wait that did not obtain the mutex: "error WAIT_TIMEOUT mutex"
// or "error WAIT_FAILED mutex".
class MutexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Holds a named mutex from construction to destruction. Waits at most
// 1000 ms. A mutex whose holder died counts as obtained (and is released at
// the end like any other). A null mutex is not waited for.
class MutexLock {
public:
    explicit MutexLock(platform::ipc::NamedMutex* mutex);
    ~MutexLock();
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    platform::ipc::NamedMutex* mutex_;
};

class HistogramContainer {
public:
    HistogramContainer();

    std::uint32_t* ColourBuffer() { return colour_.data(); }
    // Buffer of a channel index; indices outside 0..15 use buffer 0.
    std::uint32_t* ChannelBuffer(int index);
    platform::ipc::NamedMutex* mutex() const { return mutex_.get(); }

private:
    std::vector<std::uint32_t> colour_;
    std::vector<std::uint32_t> channels_;
    std::unique_ptr<platform::ipc::NamedMutex> mutex_;
};

} // namespace tonescale

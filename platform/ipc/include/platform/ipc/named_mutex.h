// A mutex known by name to every process of the same user: robust (a holder
// that dies leaves it abandoned, and the next waiter gets it), recursive for
// its owner and process-shared, with a timed wait. It lives in a small file
// on tmpfs whose name is derived from the user and the mutex name, so two
// users never share one; the file stays for the next process.
#pragma once

#include "platform/platform_export.h"

#include "platform/ipc/robust_mutex.h"

#include <memory>
#include <string>

namespace platform {
namespace TARVINE_PLATFORM_EXPORT ipc {

class NamedMutex {
public:
    // Opens the mutex, creating it when no process has yet; null on failure
    // with errno in *error.
    static std::unique_ptr<NamedMutex> open(const std::string& name, int* error = nullptr);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Waits at most timeoutMs (negative: without limit).
    LockResult lock(int64_t timeoutMs);
    // 0, or an errno value (EPERM: not held by this thread).
    int unlock();
    const std::string& path() const { return path_; }

private:
    NamedMutex() = default;
    struct Shared;
    Shared* shared_ = nullptr;
    std::string path_;
};

} // namespace ipc
} // namespace platform

// One lock for every read-modify-write of an ini file in this process, so
// that two threads changing the same file do not lose each other's changes.
#pragma once

#include <mutex>

namespace platform::detail {
std::mutex& IniWriteMutex();
} // namespace platform::detail

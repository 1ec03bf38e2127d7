// Writing a whole buffer to a file descriptor.
#pragma once

#include "platform/platform_export.h"

#include <cstddef>

namespace TARVINE_PLATFORM_EXPORT platform {

// Writes all `size` bytes at the descriptor's offset, again after an
// interrupted or short write; false when the system refuses or writes
// nothing (errno tells why: EIO for a write that took nothing).
bool WriteAll(int fd, const void* data, std::size_t size);

} // namespace platform

/*
 * Fills a fixed-size buffer with NUL-ended text, cut to fit, or empties it.
 */
#include "copy_out.h"

#include <algorithm>
#include <cstring>

namespace acqmeta {

std::int32_t copyOut(std::string_view text, char* buffer, std::uint32_t size) {
    if (buffer == nullptr || size == 0)
        return 0;
    // The size test above keeps size - 1 from wrapping; size 4 takes 3 of 5 characters.
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<std::int32_t>(n);
}

void clearOut(char* buffer, std::uint32_t size) {
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
}

} // namespace acqmeta

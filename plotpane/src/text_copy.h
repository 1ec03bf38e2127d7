// Owned texts handed to callers' buffers: cut to the buffer's size less
// one, always terminated.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

namespace plotpane {

inline char* CopyText(const std::optional<std::string>& text, char* buffer, std::size_t size) {
    if (size == 0)
        return buffer;
    const std::size_t n = text ? std::min(text->size(), size - 1) : 0;
    if (n > 0)
        std::memcpy(buffer, text->data(), n);
    buffer[n] = '\0';
    return buffer;
}

// The buffer a one-argument copy assumes: the text and its terminator.
inline std::size_t SizeOf(const std::optional<std::string>& text) {
    return text ? text->size() + 1 : 1;
}

} // namespace plotpane

// Copying a text into a caller's fixed-size buffer.
#pragma once

#include <cstdint>
#include <string_view>

namespace acqmeta {

// Writes at most size - 1 characters of `text` and a NUL; the number written.
std::int32_t copyOut(std::string_view text, char* buffer, std::uint32_t size);

// Empties the buffer when there is one to empty.
void clearOut(char* buffer, std::uint32_t size);

} // namespace acqmeta

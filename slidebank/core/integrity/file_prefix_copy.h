// Copies the first bytes of one open file into another without reading
// them into this process where the kernel can copy them itself.
#pragma once

#include <cstdint>

namespace slidebank {

// Copies bytes [0, length) of `from` to `to` at its current position. False
// when a read or write fails or `from` ends early; errno tells why.
bool CopyFilePrefix(int from, std::uint64_t length, int to);

} // namespace slidebank

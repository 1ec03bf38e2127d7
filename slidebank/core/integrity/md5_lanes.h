// MD5 of many short messages at once: eight messages digested side by side
// in the lanes of 256-bit vector registers. One MD5 is a chain of dependent
// steps that leaves most of a core idle; eight independent chains fill it.
// Verifying record checksums digests every record of a table, each a few
// hundred bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace slidebank {

using Md5Bytes = std::array<std::uint8_t, 16>;

// True when this processor has the vector instructions Md5Lanes needs.
bool Md5LanesAvailable();

// digests[i] = MD5(messages[i]) for i < count. Only when Md5LanesAvailable().
void Md5Lanes(const std::string_view* messages, std::size_t count, Md5Bytes* digests);

} // namespace slidebank

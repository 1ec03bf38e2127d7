#include "display/padded_map.h"

#include <algorithm>
#include <cstring>

namespace display {

std::vector<std::uint8_t> PaddedCopy(const std::uint8_t* table, std::size_t size,
                                     std::size_t range) {
    if (!table || size == 0 || range == 0)
        return {};
    const std::size_t kept = std::min(size, range);
    std::vector<std::uint8_t> padded(range, table[kept - 1]);
    std::memcpy(padded.data(), table, kept);
    return padded;
}

PaddedMap::PaddedMap(const std::uint8_t* table, std::size_t size, std::size_t range) {
    if (!table || size == 0)
        return;
    if (size >= range) {
        data_ = table;
        return;
    }
    storage_ = PaddedCopy(table, size, range);
    data_ = storage_.data();
}

} // namespace display

#include "display/padded_map.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"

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
    } else {
        storage_ = PaddedCopy(table, size, range);
        data_ = storage_.data();
    }
    shift_ = ShiftMapOf(data_, range);
}

int ShiftMapOf(const std::uint8_t* padded, std::size_t range) {
    if (!padded || range == 0 || range > 65536)
        return -1;
    // The first level above 0 sits at index 1 << s; a map of zeros alone
    // is the shift by 16.
    std::size_t first = 0;
    while (first < range && padded[first] == 0)
        ++first;
    int shift = 16;
    if (first < range) {
        if (first == 0 || padded[first] != 1 || !std::has_single_bit(first))
            return -1;
        shift = std::countr_zero(first);
    }
    // In blocks without a branch per entry, so that the comparison is
    // vectorised: the check costs a small part of one plane's conversion.
    constexpr std::size_t kBlock = 1024;
    for (std::size_t begin = first; begin < range; begin += kBlock) {
        const std::size_t end = std::min(range, begin + kBlock);
        unsigned differ = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const unsigned level = unsigned(i >> shift);
            differ |= padded[i] ^ (level > 255 ? 255u : level);
        }
        if (differ)
            return -1;
    }
    return shift;
}

std::optional<std::vector<std::uint8_t>> PaddedStoreMap(MM_HANDLE table, int type) {
    const pixel::StoreLock stored(table, 1);
    if (!stored)
        return std::nullopt;
    return PaddedCopy(stored.as<const std::uint8_t>(), stored.size(), pixel::MapIndexRange(type));
}

} // namespace display

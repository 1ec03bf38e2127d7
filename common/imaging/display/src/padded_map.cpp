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

namespace {

// Whether entries `begin` to `range` are min(255, level(i)). In blocks
// without a branch per entry, so that the comparison is vectorised: the
// check costs a small part of one plane's conversion.
template <class Level>
bool MapFollows(const std::uint8_t* padded, std::size_t begin, std::size_t range,
                const Level& level) {
    constexpr std::size_t kBlock = 1024;
    for (; begin < range; begin += kBlock) {
        const std::size_t end = std::min(range, begin + kBlock);
        unsigned differ = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t l = level(std::uint32_t(i));
            differ |= padded[i] ^ (l > 255 ? 255u : l);
        }
        if (differ)
            return false;
    }
    return true;
}

} // namespace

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
    if (shift_ < 0) {
        if (const auto scaled = ScaleMapOf(data_, range)) {
            scale_ = scaled->scale;
            shift_ = scaled->shift;
        }
    }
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
    return MapFollows(padded, first, range, [shift](std::uint32_t i) { return i >> shift; }) ? shift
                                                                                             : -1;
}

std::optional<ScaleMap> ScaleMapOf(const std::uint8_t* padded, std::size_t range) {
    if (!padded || range == 0 || range > 65536 || padded[0] != 0)
        return std::nullopt;
    // The slope is close to 255 over the first index at the top level:
    // the scale is that slope in the most bits a 16-bit factor holds, and
    // the one above it.
    const void* full = std::memchr(padded, 255, range);
    if (!full)
        return std::nullopt;
    const std::size_t top = std::size_t(static_cast<const std::uint8_t*>(full) - padded);
    for (int shift = 8; shift >= 0; --shift) {
        const std::uint64_t scaled = (std::uint64_t{255} << (16 + shift)) + top - 1;
        const std::uint64_t scale = scaled / top;
        if (scale >= 65536)
            continue;
        for (const std::uint64_t candidate : {scale, scale + 1}) {
            if (candidate == 0 || candidate >= 65536)
                continue;
            const auto level = [candidate, shift](std::uint32_t i) {
                return std::uint32_t((std::uint64_t{i} * candidate) >> (16 + shift));
            };
            if (MapFollows(padded, 0, range, level))
                return ScaleMap{std::uint16_t(candidate), shift};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> PaddedStoreMap(MM_HANDLE table, int type) {
    const pixel::StoreLock stored(table, 1);
    if (!stored)
        return std::nullopt;
    return PaddedCopy(stored.as<const std::uint8_t>(), stored.size(), pixel::MapIndexRange(type));
}

} // namespace display

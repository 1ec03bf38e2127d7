/*
 * Fetches a channel's stored display map and widens it to a full look-up table for the pixel type.
 * PaddedMap finds the table, has the tone-scale call build one when it is missing or of an
 * unfitting size, and looks it up again. PadMapTable then copies it under a lock to the length
 * that MapIndexRange gives.
 */
#include "map_table.h"

#include <algorithm>
#include <cstring>

#include "imagestore/imagestore.h"
#include "tonescale_seam.h"

namespace screenout {

std::size_t MapIndexRange(int type) {
    switch (type) {
    case MM_12_BIT_GREY:
        return 4096;
    case MM_16_BIT_GREY:
    case MM_32_BIT_GREY:
    case MM_32_BIT_FLOAT:
        return 65536;
    case MM_24_BIT_COLOUR:
        return 768;
    default:
        return type >= MM_32_BIT_COLOUR ? 768 : 256;
    }
}

bool MapSizeFits(int type, std::uint32_t bytes) {
    switch (type) {
    case MM_12_BIT_GREY:
        return bytes == 1024 || bytes == 4096;
    case MM_16_BIT_GREY:
        return bytes == 16384 || bytes == 65536;
    default:
        return bytes == MapIndexRange(type);
    }
}

std::optional<std::vector<std::uint8_t>> PaddedMap(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                                                   int type) {
    const auto initialise = ToneScale().initialiseChannelMap;
    MM_HANDLE table = MM_GetChannelMap(image, position);
    if ((table == 0 || !MapSizeFits(type, MM_GetHandleSize(table))) && initialise) {
        initialise(image, position);
        table = MM_GetChannelMap(image, position);
    }
    return PadMapTable(table, type);
}

std::optional<std::vector<std::uint8_t>> PadMapTable(MM_HANDLE table, int type) {
    const std::uint32_t size = table ? MM_GetHandleSize(table) : 0;
    if (size == 0)
        return std::nullopt;
    const auto* stored = static_cast<const std::uint8_t*>(MM_Lock(table, 0));
    if (!stored)
        return std::nullopt;
    const std::size_t range = MapIndexRange(type);
    // The fill value is the last usable entry: a 1024-entry table for 12-bit grey gives 4096
    // entries, of which 1024 to 4095 equal stored[1023]. The size is not zero here, so the
    // subtraction cannot wrap.
    std::vector<std::uint8_t> padded(range, stored[std::min<std::size_t>(size, range) - 1]);
    std::memcpy(padded.data(), stored, std::min<std::size_t>(size, range));
    MM_Unlock(table, MM_UNLOCK_READ);
    return padded;
}

} // namespace screenout

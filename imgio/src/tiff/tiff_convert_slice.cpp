// ConvertSliceTo8Bit: a plane in display bytes for the writers that store
// what the display shows.
#include "tiff_convert_slice.h"
#include "tiff_convert_slice_rows.h"

#include "display_row_bands.h"

#include "tiff_image_layout.h"

#include "imgio/imgio.h"
#include "platform/global_memory.h"
#include "tonecompat/tonecompat.h"

#include <algorithm>
#include <cstring>

namespace imgio {

PaddedMapTable::PaddedMapTable(const uint8_t* table, size_t tableSize, size_t range) {
    if (!table || tableSize == 0)
        return;
    if (tableSize >= range) {
        data_ = table;
        return;
    }
    storage_.assign(range, table[tableSize - 1]);
    std::memcpy(storage_.data(), table, tableSize);
    data_ = storage_.data();
}

void mapU16Row(const uint16_t* in, size_t n, uint16_t mask, const uint8_t* padded, uint8_t* out) {
    static const display_rows::U16Row best = display_rows::u16Variants().back().row;
    best(in, n, mask, padded, out);
}

void mapFloatRow(const float* in, size_t n, double min, double max, const uint8_t* padded,
                 uint8_t* out) {
    static const display_rows::FloatRow best = display_rows::floatVariants().back().row;
    best(in, n, min, max, padded, out);
}

void mapGreyRow(int type, const uint8_t* in, size_t n, uint16_t mask, double min, double max,
                const uint8_t* padded, uint8_t* out) {
    switch (type) {
    case MM_12_BIT_GREY:
    case MM_16_BIT_GREY:
        mapU16Row(reinterpret_cast<const uint16_t*>(in), n, mask, padded, out);
        break;
    case MM_32_BIT_FLOAT:
        mapFloatRow(reinterpret_cast<const float*>(in), n, min, max, padded, out);
        break;
    default:
        for (size_t i = 0; i < n; ++i)
            out[i] = padded[in[i]];
        break;
    }
}

void mapU16Plane(const uint16_t* in, uint32_t width, uint32_t height, uint16_t mask,
                 const uint8_t* padded, uint8_t* out, unsigned threads) {
    runDisplayRowBands(width, height, threads, [=](uint32_t first, uint32_t end) {
        const size_t begin = size_t{first} * width;
        mapU16Row(in + begin, size_t{end - first} * width, mask, padded, out + begin);
    });
}

void mapFloatPlane(const float* in, uint32_t width, uint32_t height, double min, double max,
                   const uint8_t* padded, uint8_t* out, unsigned threads) {
    runDisplayRowBands(width, height, threads, [=](uint32_t first, uint32_t end) {
        const size_t begin = size_t{first} * width;
        mapFloatRow(in + begin, size_t{end - first} * width, min, max, padded, out + begin);
    });
}

void convertFloatRow(const float* in, size_t n, double min, double max, const uint8_t* table,
                     size_t tableSize, uint8_t* out) {
    if (n == 0 || tableSize == 0)
        return;
    const PaddedMapTable padded(table, tableSize, 65536);
    mapFloatRow(in, n, min, max, padded.data(), out);
}

void convertU16Row(const uint16_t* in, size_t n, uint16_t mask, const uint8_t* table,
                   size_t tableSize, uint8_t* out) {
    if (n == 0 || tableSize == 0)
        return;
    const PaddedMapTable padded(table, tableSize, size_t{mask} + 1);
    mapU16Row(in, n, mask, padded.data(), out);
}

namespace {

uint32_t outputBits(int32_t type) {
    switch (type) {
    case MM_24_BIT_COLOUR:
    case MM_24_BIT_REVCOLOUR:
        return 24;
    case MM_32_BIT_COLOUR:
    case MM_32_BIT_REVCOLOUR:
        return 32;
    default:
        return 8;
    }
}

struct Locked {
    MM_HANDLE block;
    const uint8_t* data;
    ~Locked() {
        if (data)
            MM_Unlock(block, MM_UNLOCK_READ);
    }
};

void convertColourPlane(int32_t type, const uint8_t* plane, uint32_t width, uint32_t height,
                        uint8_t* out) {
    const size_t step = outputBits(type) / 8;
    runDisplayRowBands(width, height, 0, [=](uint32_t first, uint32_t end) {
        for (size_t i = size_t{first} * width * step; i < size_t{end} * width * step; i += step) {
            out[i] = plane[i + 2];
            out[i + 1] = plane[i + 1];
            out[i + 2] = plane[i];
            if (step == 4)
                out[i + 3] = plane[i + 3];
        }
    });
}

void convertPlane(MM_IMAGE_HANDLE image, int32_t type, const uint8_t* plane, uint32_t width,
                  uint32_t height, uint8_t* out) {
    if (type == MM_24_BIT_COLOUR || type == MM_24_BIT_REVCOLOUR || type == MM_32_BIT_COLOUR ||
        type == MM_32_BIT_REVCOLOUR) {
        convertColourPlane(type, plane, width, height, out);
        return;
    }
    if (type != MM_8_BIT_BINARY && type != MM_8_BIT_GREY && type != MM_12_BIT_GREY &&
        type != MM_16_BIT_GREY && type != MM_32_BIT_FLOAT)
        return;
    MM_HANDLE map = MM_GetMap(image);
    if (!map)
        map = MAP_InitialiseMap(image);
    const size_t tableSize = map ? MM_GetHandleSize(map) : 0;
    const Locked table{map, tableSize ? static_cast<const uint8_t*>(MM_Lock(map, 0)) : nullptr};
    if (!table.data)
        return;
    const uint16_t mask = type == MM_12_BIT_GREY ? 0x0FFF : 0xFFFF;
    const bool bytes = type == MM_8_BIT_BINARY || type == MM_8_BIT_GREY;
    // Every sample indexes the padded table as it would the table clamped
    // to its last entry.
    const PaddedMapTable padded(table.data, tableSize, bytes ? 256 : size_t{mask} + 1);
    switch (type) {
    case MM_8_BIT_BINARY:
    case MM_8_BIT_GREY:
        runDisplayRowBands(width, height, 0,
                           [=, lut = padded.data()](uint32_t first, uint32_t end) {
                               for (size_t i = size_t{first} * width; i < size_t{end} * width; ++i)
                                   out[i] = lut[plane[i]];
                           });
        break;
    case MM_12_BIT_GREY:
    case MM_16_BIT_GREY:
        mapU16Plane(reinterpret_cast<const uint16_t*>(plane), width, height, mask, padded.data(),
                    out, 0);
        break;
    default:
        mapFloatPlane(reinterpret_cast<const float*>(plane), width, height, MM_GetMapMin(image),
                      MM_GetMapMax(image), padded.data(), out, 0);
        break;
    }
}

} // namespace
} // namespace imgio

extern "C" IMGIO_API HGLOBAL ConvertSliceTo8Bit(MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    try {
        if (!image || !position || !MM_IsValidImageHandle(image))
            return 0;
        const int32_t type = MM_GetImageType(image);
        const uint64_t pixels = uint64_t{MM_GetWidth(image)} * MM_GetHeight(image);
        const uint64_t bytes = pixels * imgio::outputBits(type) / 8;
        if (bytes == 0 || bytes > 0x7FFFFFFF)
            return 0;
        const HGLOBAL block = GlobalAlloc(GHND, static_cast<size_t>(bytes));
        auto* out = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
        if (!out) {
            if (block)
                GlobalFree(block);
            return 0;
        }
        const uint32_t leafBytes = imgio::leafBytesPerPixel(type);
        const MM_HANDLE leaf = leafBytes ? MM_GetData(image, *position) : 0;
        const imgio::Locked plane{leaf, leaf && MM_GetHandleSize(leaf) >= pixels * leafBytes
                                            ? static_cast<const uint8_t*>(MM_Lock(leaf, 0))
                                            : nullptr};
        if (plane.data)
            imgio::convertPlane(image, type, plane.data, MM_GetWidth(image), MM_GetHeight(image),
                                out);
        GlobalUnlock(block);
        return block;
    } catch (...) {
        return 0;
    }
}

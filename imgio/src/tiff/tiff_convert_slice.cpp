// ConvertSliceTo8Bit: a plane in display bytes for the writers that store
// what the display shows.
#include "tiff_convert_slice.h"

#include "tiff_image_layout.h"

#include "imgio/imgio.h"
#include "platform/global_memory.h"
#include "tonecompat/tonecompat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <vector>

namespace imgio {

namespace {

// The table with every index up to `range` - 1 present: entries past its
// end repeat its last one, so the row loops need no clamp. The table itself
// when it is long enough.
const uint8_t* paddedConvertTable(const uint8_t* table, size_t tableSize, size_t range,
                                  std::vector<uint8_t>& storage) {
    if (tableSize >= range)
        return table;
    storage.assign(range, table[tableSize - 1]);
    std::memcpy(storage.data(), table, tableSize);
    return storage.data();
}

} // namespace

namespace {

// The map index of one float sample: (v - min) x scale truncated, 65535
// above max, 0 below min and for NaN; the bounds keep the conversion
// defined whatever min and max are.
uint32_t floatMapIndex(double v, double min, double max, double scale) {
    if (!(v >= min))
        return 0;
    if (v > max)
        return 65535;
    const double x = (v - min) * scale;
    return x > 0.0 ? static_cast<uint32_t>(std::min(x, 65535.0)) : 0;
}

// Four samples' indices at once, as floatMapIndex gives them.
void floatMapIndices4(const float* in, __m128d min, __m128d max, __m128d scale, uint32_t* index) {
    const __m128 f = _mm_loadu_ps(in);
    __m128i halves[2];
    const __m128d doubles[2] = {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))};
    for (int h = 0; h < 2; ++h) {
        const __m128d v = doubles[h];
        __m128d x = _mm_mul_pd(_mm_sub_pd(v, min), scale);
        const __m128d above = _mm_cmpgt_pd(v, max);
        x = _mm_or_pd(_mm_and_pd(above, _mm_set1_pd(65535.0)), _mm_andnot_pd(above, x));
        // Below the minimum and NaN compare false: 0.
        x = _mm_and_pd(_mm_cmpge_pd(v, min), x);
        // maxpd gives its second operand for a NaN product.
        x = _mm_min_pd(_mm_max_pd(x, _mm_setzero_pd()), _mm_set1_pd(65535.0));
        halves[h] = _mm_cvttpd_epi32(x);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi64(halves[0], halves[1]));
}

} // namespace

void convertFloatRow(const float* in, size_t n, double min, double max, const uint8_t* table,
                     size_t tableSize, uint8_t* out) {
    if (n == 0 || tableSize == 0)
        return;
    std::vector<uint8_t> storage;
    const uint8_t* t = paddedConvertTable(table, tableSize, 65536, storage);
    const double span = max == min ? 1.0 : max - min;
    const double scale = 65280.0 / span;
    const __m128d minV = _mm_set1_pd(min), maxV = _mm_set1_pd(max), scaleV = _mm_set1_pd(scale);
    // Blocks of indices four at a time, then the gather through the table.
    constexpr size_t kBlock = 512;
    uint32_t index[kBlock];
    for (size_t start = 0; start < n; start += kBlock) {
        const size_t count = std::min(kBlock, n - start);
        const float* block = in + start;
        size_t i = 0;
        for (; i + 4 <= count; i += 4)
            floatMapIndices4(block + i, minV, maxV, scaleV, index + i);
        for (; i < count; ++i)
            index[i] = floatMapIndex(block[i], min, max, scale);
        uint8_t* o = out + start;
        for (i = 0; i < count; ++i)
            o[i] = t[index[i]];
    }
}

void convertU16Row(const uint16_t* in, size_t n, uint16_t mask, const uint8_t* table,
                   size_t tableSize, uint8_t* out) {
    if (n == 0 || tableSize == 0)
        return;
    std::vector<uint8_t> storage;
    const uint8_t* t = paddedConvertTable(table, tableSize, size_t{mask} + 1, storage);
    const uint64_t masks = uint64_t{mask} * 0x0001000100010001ull;
    size_t i = 0;
    // Four samples per load and eight display bytes per store.
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, in + i, 8);
        std::memcpy(&b, in + i + 4, 8);
        a &= masks;
        b &= masks;
        const uint64_t bytes = uint64_t{t[a & 0xFFFF]} | uint64_t{t[(a >> 16) & 0xFFFF]} << 8 |
                               uint64_t{t[(a >> 32) & 0xFFFF]} << 16 | uint64_t{t[a >> 48]} << 24 |
                               uint64_t{t[b & 0xFFFF]} << 32 |
                               uint64_t{t[(b >> 16) & 0xFFFF]} << 40 |
                               uint64_t{t[(b >> 32) & 0xFFFF]} << 48 | uint64_t{t[b >> 48]} << 56;
        std::memcpy(out + i, &bytes, 8);
    }
    for (; i < n; ++i)
        out[i] = t[in[i] & mask];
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

void convertPlane(MM_IMAGE_HANDLE image, int32_t type, const uint8_t* plane, size_t pixels,
                  uint8_t* out) {
    if (type == MM_24_BIT_COLOUR || type == MM_24_BIT_REVCOLOUR || type == MM_32_BIT_COLOUR ||
        type == MM_32_BIT_REVCOLOUR) {
        const size_t step = outputBits(type) / 8;
        for (size_t i = 0; i < pixels * step; i += step) {
            out[i] = plane[i + 2];
            out[i + 1] = plane[i + 1];
            out[i + 2] = plane[i];
            if (step == 4)
                out[i + 3] = plane[i + 3];
        }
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
    switch (type) {
    case MM_8_BIT_BINARY:
    case MM_8_BIT_GREY:
        for (size_t i = 0; i < pixels; ++i)
            out[i] = table.data[std::min<size_t>(plane[i], tableSize - 1)];
        break;
    case MM_12_BIT_GREY:
    case MM_16_BIT_GREY:
        convertU16Row(reinterpret_cast<const uint16_t*>(plane), pixels,
                      type == MM_12_BIT_GREY ? 0x0FFF : 0xFFFF, table.data, tableSize, out);
        break;
    default:
        convertFloatRow(reinterpret_cast<const float*>(plane), pixels, MM_GetMapMin(image),
                        MM_GetMapMax(image), table.data, tableSize, out);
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
            imgio::convertPlane(image, type, plane.data, static_cast<size_t>(pixels), out);
        GlobalUnlock(block);
        return block;
    } catch (...) {
        return 0;
    }
}

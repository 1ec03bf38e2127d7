// The LSM reader's own LZW decoder: one whole strip at a time, a fresh
// table per strip, and the horizontal differencing undone afterwards.
#include "lsm_layout.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace imgio {
namespace {

constexpr int kLsmClear = 256;
constexpr int kLsmEoi = 257;
constexpr int kLsmFirstFree = 258;
constexpr int kLsmTableSize = 4096;

struct LsmLzwTable {
    uint16_t prefix[kLsmTableSize];
    uint8_t suffix[kLsmTableSize];
    uint8_t first[kLsmTableSize];
    uint16_t length[kLsmTableSize];
};

} // namespace

size_t lsmDecodeLzw(const uint8_t* in, size_t inBytes, uint64_t bitLimit, uint8_t* out,
                    size_t outBytes) {
    auto table = std::make_unique<LsmLzwTable>();
    for (int i = 0; i < 256; ++i) {
        table->prefix[i] = 0;
        table->suffix[i] = static_cast<uint8_t>(i);
        table->first[i] = static_cast<uint8_t>(i);
        table->length[i] = 1;
    }
    const uint64_t bitsIn = uint64_t{inBytes} * 8;
    uint64_t bitPos = 0;
    int width = 9;
    int freeCode = kLsmFirstFree;
    int previous = -1;
    size_t pos = 0;
    auto next = [&]() -> int {
        if (bitPos > bitLimit || bitPos + width > bitsIn)
            return kLsmEoi;
        int code = 0;
        for (int b = 0; b < width; ++b, ++bitPos)
            code = (code << 1) | ((in[bitPos >> 3] >> (7 - (bitPos & 7))) & 1);
        return code;
    };
    while (pos < outBytes) {
        int code = next();
        if (code == kLsmEoi)
            break;
        if (code == kLsmClear) {
            freeCode = kLsmFirstFree;
            width = 9;
            code = next();
            if (code > 255)
                break;
            out[pos++] = static_cast<uint8_t>(code);
            previous = code;
            continue;
        }
        // A code must name a table entry (or the one being made) and
        // follow an earlier code.
        if (previous < 0 || code > freeCode || (code == freeCode && freeCode >= kLsmTableSize))
            break;
        if (freeCode < kLsmTableSize) {
            const uint8_t firstByte =
                code == freeCode ? table->first[previous] : table->first[code];
            table->prefix[freeCode] = static_cast<uint16_t>(previous);
            table->suffix[freeCode] = firstByte;
            table->first[freeCode] = table->first[previous];
            table->length[freeCode] = static_cast<uint16_t>(table->length[previous] + 1);
            ++freeCode;
            if (freeCode >= (1 << width) - 1 && width < 12)
                ++width;
        }
        // Each string is written whole, cut only at the plane's end.
        const uint32_t len = table->length[code];
        int c = code;
        for (uint32_t j = len; j-- > 0;) {
            if (pos + j < outBytes)
                out[pos + j] = table->suffix[c];
            c = table->prefix[c];
        }
        pos = std::min<size_t>(pos + len, outBytes);
        previous = code;
    }
    return pos;
}

void lsmUndoDifferencing(uint8_t* plane, uint32_t width, uint32_t height, uint32_t sampleBytes) {
    for (uint32_t y = 0; y < height; ++y) {
        if (sampleBytes == 1) {
            uint8_t* row = plane + size_t{y} * width;
            for (uint32_t x = 1; x < width; ++x)
                row[x] = static_cast<uint8_t>(row[x] + row[x - 1]);
        } else if (sampleBytes == 2) {
            uint8_t* row = plane + size_t{y} * width * 2;
            uint16_t last;
            std::memcpy(&last, row, 2);
            for (uint32_t x = 1; x < width; ++x) {
                uint16_t v;
                std::memcpy(&v, row + 2 * x, 2);
                last = static_cast<uint16_t>(v + last);
                std::memcpy(row + 2 * x, &last, 2);
            }
        }
    }
}

} // namespace imgio

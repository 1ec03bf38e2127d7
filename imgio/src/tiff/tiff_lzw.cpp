// The LZW codec of TIFF strips: codes most significant bit first, the width
// growing one code early, CLEAR first and EOI last in every strip. Strips
// decode through the shared decoder, which also reads the older form (least
// significant bit first, widths growing one code later) that the first two
// bytes of a strip reveal.
#include "tiff_codec_internal.h"
#include "tiff_lzw_decoder.h"

#include <algorithm>
#include <cstring>

namespace imgio {
namespace {

// Open addressing over 9001 slots: with at most 4093 codes between two
// CLEARs the table stays under half full, so few bytes need a second probe.
// The hash only finds strings; the codes written are those of TIFF LZW
// whatever its size.
constexpr int kHashSize = 9001;
constexpr int kHashShift = 5;
constexpr int kCheckGap = 10000;

struct LzwState final : TifCodecState {
    int predictorKind = 0;
    uint16_t stride = 0;

    LzwDecoder decoder;

    // Encoder.
    int32_t hash[kHashSize];
    uint16_t codeTab[kHashSize];
    int current = -1;
    int width = 9;
    int maxCode = 511;
    int freeCode = kLzwFirstFree;
    int32_t ratio = 0;
    int64_t checkpoint = kCheckGap;
    int64_t inCount = 0;
    int64_t outBits = 0;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    bool writeFailed = false;
    std::vector<uint8_t> differenced;
};

LzwState* state(TifHandle& h) {
    return static_cast<LzwState*>(h.codecState.get());
}

LzwState* makeState(TifHandle& h) {
    if (auto* s = state(h))
        return s;
    int kind = 0;
    uint16_t stride = 0;
    if (!predictorSetup(h, kind, stride))
        return nullptr;
    auto s = std::make_unique<LzwState>();
    s->predictorKind = kind;
    s->stride = stride;
    h.codecState = std::move(s);
    return state(h);
}

int lzwCleanup(TifHandle& h) {
    h.codecState.reset();
    return 1;
}

// --- decoding

int lzwPreDecode(TifHandle& h) {
    LzwState* s = makeState(h);
    if (!s)
        return 0;
    // The older form starts with a CLEAR written least significant bit
    // first: a zero byte, then a byte with its lowest bit set.
    s->decoder.start({.oldStyle = h.rawCount >= 2 && h.raw[0] == 0 && (h.raw[1] & 1)});
    return 1;
}

int lzwDecodeRow(TifHandle& h, uint8_t* buffer, uint32_t n) {
    LzwState* s = state(h);
    if (!s)
        return 0;
    const size_t got =
        s->decoder.decode(h.raw.data(), static_cast<size_t>(std::max(h.rawCount, 0)), buffer, n);
    if (got < n)
        return 0;
    if (!swapRowSamples(h, buffer, n))
        return 0;
    undoPredictor(s->predictorKind, s->stride, buffer, n);
    return 1;
}

// --- encoding

void clearHash(LzwState& s) {
    std::fill(std::begin(s.hash), std::end(s.hash), -1);
}

void putCode(TifHandle& h, LzwState& s, int code) {
    s.bitBuffer = (s.bitBuffer << s.width) | static_cast<uint32_t>(code);
    s.bitCount += s.width;
    s.outBits += s.width;
    while (s.bitCount >= 8) {
        s.bitCount -= 8;
        h.raw[static_cast<size_t>(h.rawPosition++)] =
            static_cast<uint8_t>(s.bitBuffer >> s.bitCount);
    }
    s.bitBuffer &= (1u << s.bitCount) - 1;
    h.rawCount = h.rawPosition;
    // Keep room for the next codes: whole bytes leave once the buffer is
    // nearly full; the partial byte stays in the bit buffer.
    if (static_cast<size_t>(h.rawPosition) + 4 > h.raw.size()) {
        if (!TIFWriteRawBuffer(h)) {
            s.writeFailed = true;
            h.rawCount = 0;
            h.rawPosition = 0;
        }
    }
}

void restartTable(TifHandle& h, LzwState& s) {
    s.ratio = 0;
    clearHash(s);
    s.freeCode = kLzwFirstFree;
    putCode(h, s, kLzwClear);
    s.width = 9;
    s.maxCode = 511;
}

void ratioCheck(TifHandle& h, LzwState& s) {
    s.checkpoint = s.inCount + kCheckGap;
    int32_t r;
    if (s.inCount <= 0x7FFFFF) {
        r = s.outBits > 0 ? static_cast<int32_t>(s.inCount * 256 / s.outBits) : 0x7FFFFFFF;
    } else {
        const int64_t q = s.outBits / 256;
        r = q == 0 ? 0x7FFFFFFF
                   : static_cast<int32_t>(std::min<int64_t>(s.inCount / q, 0x7FFFFFFF));
    }
    if (r <= s.ratio)
        restartTable(h, s);
    else
        s.ratio = r;
}

int lzwPreEncode(TifHandle& h) {
    LzwState* s = makeState(h);
    if (!s)
        return 0;
    s->ratio = 0;
    s->checkpoint = s->inCount + kCheckGap;
    s->width = 9;
    s->maxCode = 511;
    s->freeCode = kLzwFirstFree;
    s->bitBuffer = 0;
    s->bitCount = 0;
    s->writeFailed = false;
    clearHash(*s);
    s->current = -1;
    return 1;
}

int lzwEncodeRow(TifHandle& h, const uint8_t* row, uint32_t n) {
    LzwState* s = state(h);
    if (!s || n == 0)
        return s ? 1 : 0;
    const uint8_t* bytes = row;
    if (s->predictorKind) {
        // Differencing works on a copy: the caller's row is the image's own.
        s->differenced.assign(row, row + n);
        applyPredictor(s->predictorKind, s->stride, s->differenced.data(), n);
        bytes = s->differenced.data();
    }
    uint32_t i = 0;
    if (s->current == -1) {
        putCode(h, *s, kLzwClear);
        s->current = bytes[0];
        ++s->inCount;
        i = 1;
    }
    int current = s->current;
    for (; i < n; ++i) {
        const int c = bytes[i];
        ++s->inCount;
        const int32_t key = current + (c << kLzwBitsMax);
        int hi = (c << kHashShift) ^ current;
        if (s->hash[hi] == key) {
            current = s->codeTab[hi];
            continue;
        }
        if (s->hash[hi] >= 0) {
            const int step = hi == 0 ? 1 : kHashSize - hi;
            bool found = false;
            do {
                hi -= step;
                if (hi < 0)
                    hi += kHashSize;
                if (s->hash[hi] == key) {
                    current = s->codeTab[hi];
                    found = true;
                    break;
                }
            } while (s->hash[hi] >= 0);
            if (found)
                continue;
        }
        putCode(h, *s, current);
        current = c;
        s->codeTab[hi] = static_cast<uint16_t>(s->freeCode++);
        s->hash[hi] = key;
        if (s->freeCode == kLzwTableSize - 2) {
            restartTable(h, *s);
        } else {
            if (s->inCount >= s->checkpoint)
                ratioCheck(h, *s);
            if (s->freeCode > s->maxCode && s->width < kLzwBitsMax) {
                ++s->width;
                s->maxCode = (1 << s->width) - 1;
            }
        }
    }
    s->current = current;
    return 1;
}

int lzwPostEncode(TifHandle& h) {
    LzwState* s = state(h);
    if (!s)
        return 0;
    if (s->current != -1)
        putCode(h, *s, s->current);
    putCode(h, *s, kLzwEoi);
    if (s->bitCount > 0) {
        h.raw[static_cast<size_t>(h.rawPosition++)] =
            static_cast<uint8_t>(s->bitBuffer << (8 - s->bitCount));
        s->bitBuffer = 0;
        s->bitCount = 0;
    }
    h.rawCount = h.rawPosition;
    s->current = -1;
    return s->writeFailed ? 0 : 1;
}

} // namespace

int setupLzw(TifHandle& h) {
    h.hooks.preDecode = lzwPreDecode;
    h.hooks.decodeRow = lzwDecodeRow;
    h.hooks.preEncode = lzwPreEncode;
    h.hooks.encodeRow = lzwEncodeRow;
    h.hooks.postEncode = lzwPostEncode;
    h.hooks.cleanup = lzwCleanup;
    return 1;
}

} // namespace imgio

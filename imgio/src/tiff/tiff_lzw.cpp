// The LZW codec of TIFF strips: codes most significant bit first, the width
// growing one code early, CLEAR first and EOI last in every strip. The
// decoder also reads the older form (least significant bit first, widths
// growing one code later), and refuses codes that no table entry can back.
#include "tiff_codec_internal.h"

#include <algorithm>
#include <cstring>

namespace imgio {
namespace {

constexpr int kClear = 256;
constexpr int kEoi = 257;
constexpr int kFirstFree = 258;
constexpr int kBitsMax = 12;
constexpr int kTableSize = 4096;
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
    bool oldStyle = false;

    // Decoder.
    uint16_t prefix[kTableSize];
    uint8_t suffix[kTableSize];
    uint8_t first[kTableSize];
    uint16_t length[kTableSize];
    int freeCode = kFirstFree;
    int width = 9;
    int maxCode = 510;
    int previous = -1;
    size_t bytePos = 0;
    uint64_t acc = 0;
    int accBits = 0;
    int pendingCode = -1;
    uint32_t pendingDone = 0; // bytes of the pending string already given out
    bool ended = false;

    // Encoder.
    int32_t hash[kHashSize];
    uint16_t codeTab[kHashSize];
    int current = -1;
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
    for (int i = 0; i < 256; ++i) {
        s->suffix[i] = static_cast<uint8_t>(i);
        s->first[i] = static_cast<uint8_t>(i);
        s->length[i] = 1;
        s->prefix[i] = 0;
    }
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
    s->freeCode = kFirstFree;
    s->width = 9;
    s->bytePos = 0;
    s->acc = 0;
    s->accBits = 0;
    s->previous = -1;
    s->pendingCode = -1;
    s->pendingDone = 0;
    s->ended = false;
    s->oldStyle = h.rawCount >= 2 && h.raw[0] == 0 && (h.raw[1] & 1);
    s->maxCode = s->oldStyle ? 511 : 510;
    return 1;
}

// The bit reader of one strip, held in locals while a row decodes (the
// row's bytes may alias anything, so state behind a pointer would be
// reloaded after every byte written).
struct BitReader {
    const uint8_t* in;
    size_t inBytes;
    size_t bytePos;
    uint64_t acc;
    int accBits;
    bool oldStyle;

    int next(int width) {
        while (accBits < width) {
            if (bytePos >= inBytes)
                return kEoi;
            if (oldStyle)
                acc |= static_cast<uint64_t>(in[bytePos++]) << accBits;
            else
                acc = (acc << 8) | in[bytePos++];
            accBits += 8;
        }
        const uint64_t mask = (uint64_t{1} << width) - 1;
        int code;
        if (oldStyle) {
            code = static_cast<int>(acc & mask);
            acc >>= width;
        } else {
            code = static_cast<int>((acc >> (accBits - width)) & mask);
        }
        accBits -= width;
        return code;
    }
};

// Writes bytes [skip, skip + count) of the code's string to out.
void emit(const LzwState& s, int code, uint32_t skip, uint32_t count, uint8_t* out) {
    int c = code;
    uint32_t j = s.length[code] - 1;
    while (j >= skip + count) {
        c = s.prefix[c];
        --j;
    }
    for (;;) {
        out[j - skip] = s.suffix[c];
        if (j == skip)
            break;
        c = s.prefix[c];
        --j;
    }
}

int lzwDecodeRow(TifHandle& h, uint8_t* buffer, uint32_t n) {
    LzwState* s = state(h);
    if (!s)
        return 0;
    uint32_t pos = 0;
    if (s->pendingCode >= 0) {
        const uint32_t left = s->length[s->pendingCode] - s->pendingDone;
        const uint32_t k = std::min(left, n);
        emit(*s, s->pendingCode, s->pendingDone, k, buffer);
        pos = k;
        s->pendingDone += k;
        if (s->pendingDone == s->length[s->pendingCode])
            s->pendingCode = -1;
    }

    BitReader bits{h.raw.data(), static_cast<size_t>(std::max(h.rawCount, 0)),
                   s->bytePos,   s->acc,
                   s->accBits,   s->oldStyle};
    int freeCode = s->freeCode, width = s->width, maxCode = s->maxCode, previous = s->previous;
    bool ended = s->ended;
    while (pos < n && !ended) {
        int code = bits.next(width);
        if (code == kEoi) {
            ended = true;
            break;
        }
        if (code == kClear) {
            freeCode = kFirstFree;
            width = 9;
            maxCode = s->oldStyle ? 511 : 510;
            code = bits.next(width);
            // After CLEAR comes a byte, or the end.
            if (code > 255) {
                ended = true;
                break;
            }
            buffer[pos++] = static_cast<uint8_t>(code);
            previous = code;
            continue;
        }
        // Refused: a strip that does not start with CLEAR, and a code that
        // names an entry the table does not have yet.
        if (previous < 0 || code > freeCode) {
            ended = true;
            break;
        }
        if (freeCode < kTableSize - 1) {
            const int firstByte = code == freeCode ? s->first[previous] : s->first[code];
            s->prefix[freeCode] = static_cast<uint16_t>(previous);
            s->suffix[freeCode] = static_cast<uint8_t>(firstByte);
            s->first[freeCode] = s->first[previous];
            s->length[freeCode] = static_cast<uint16_t>(s->length[previous] + 1);
            ++freeCode;
            if (freeCode > maxCode && width < kBitsMax) {
                ++width;
                maxCode = s->oldStyle ? (1 << width) - 1 : (1 << width) - 2;
            }
        } else if (code == freeCode) {
            ended = true;
            break;
        }
        if (code < 256) {
            buffer[pos++] = static_cast<uint8_t>(code);
        } else {
            const uint32_t len = s->length[code];
            if (len <= n - pos) {
                emit(*s, code, 0, len, buffer + pos);
                pos += len;
            } else {
                const uint32_t k = n - pos;
                emit(*s, code, 0, k, buffer + pos);
                pos = n;
                s->pendingCode = code;
                s->pendingDone = k;
            }
        }
        previous = code;
    }
    s->bytePos = bits.bytePos;
    s->acc = bits.acc;
    s->accBits = bits.accBits;
    s->freeCode = freeCode;
    s->width = width;
    s->maxCode = maxCode;
    s->previous = previous;
    s->ended = ended;
    if (pos < n)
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
    s.freeCode = kFirstFree;
    putCode(h, s, kClear);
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
    s->freeCode = kFirstFree;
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
        putCode(h, *s, kClear);
        s->current = bytes[0];
        ++s->inCount;
        i = 1;
    }
    int current = s->current;
    for (; i < n; ++i) {
        const int c = bytes[i];
        ++s->inCount;
        const int32_t key = current + (c << kBitsMax);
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
        if (s->freeCode == kTableSize - 2) {
            restartTable(h, *s);
        } else {
            if (s->inCount >= s->checkpoint)
                ratioCheck(h, *s);
            if (s->freeCode > s->maxCode && s->width < kBitsMax) {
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
    putCode(h, *s, kEoi);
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

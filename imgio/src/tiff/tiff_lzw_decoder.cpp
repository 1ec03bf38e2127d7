#include "tiff_lzw_decoder.h"

#include <algorithm>
#include <cstring>

namespace imgio {
namespace {

// The bit reader of one strip, held in locals while a call decodes (the
// output's bytes may alias anything, so state behind a pointer would be
// reloaded after every byte written).
struct BitReader {
    const uint8_t* in;
    size_t inBytes;
    size_t bytePos;
    uint64_t acc;
    int accBits;
    bool oldStyle;
    uint64_t bitLimit;

    // Takes as many whole bytes as the accumulator holds with one load of
    // eight; false near the input's end, where bytes come one by one.
    bool refill() {
        if (inBytes - bytePos < 8)
            return false;
        uint64_t word;
        std::memcpy(&word, in + bytePos, 8);
        const int bytes = (63 - accBits) >> 3;
        if (oldStyle) {
            acc |= (word & ((uint64_t{1} << (bytes * 8)) - 1)) << accBits;
        } else {
            word = __builtin_bswap64(word);
            acc = (acc << (bytes * 8)) | (word >> (64 - bytes * 8));
        }
        bytePos += static_cast<size_t>(bytes);
        accBits += bytes * 8;
        return true;
    }

    int next(int width) {
        if (bytePos * 8 - static_cast<uint64_t>(accBits) > bitLimit)
            return kLzwEoi;
        if (accBits < width && !refill()) {
            while (accBits < width) {
                if (bytePos >= inBytes)
                    return kLzwEoi;
                if (oldStyle)
                    acc |= static_cast<uint64_t>(in[bytePos++]) << accBits;
                else
                    acc = (acc << 8) | in[bytePos++];
                accBits += 8;
            }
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

int firstMaxCode(bool oldStyle) {
    return oldStyle ? 511 : 510;
}

} // namespace

LzwDecoder::LzwDecoder() {
    for (int i = 0; i < 256; ++i) {
        suffix_[i] = static_cast<uint8_t>(i);
        first_[i] = static_cast<uint8_t>(i);
        length_[i] = 1;
        prefix_[i] = 0;
    }
}

void LzwDecoder::start(const LzwDecodeRules& rules) {
    rules_ = rules;
    freeCode_ = kLzwFirstFree;
    width_ = 9;
    maxCode_ = firstMaxCode(rules.oldStyle);
    previous_ = -1;
    bytePos_ = 0;
    acc_ = 0;
    accBits_ = 0;
    pendingCode_ = -1;
    pendingDone_ = 0;
    given_ = 0;
    previousStart_ = 0;
    ended_ = false;
}

void LzwDecoder::emit(int code, uint32_t skip, uint32_t count, uint8_t* out) const {
    int c = code;
    uint32_t j = length_[code] - 1u;
    while (j >= skip + count) {
        c = prefix_[c];
        --j;
    }
    for (;;) {
        out[j - skip] = suffix_[c];
        if (j == skip)
            break;
        c = prefix_[c];
        --j;
    }
}

size_t LzwDecoder::decode(const uint8_t* in, size_t inBytes, uint8_t* out, size_t n) {
    size_t pos = 0;
    if (pendingCode_ >= 0) {
        const uint32_t left = length_[pendingCode_] - pendingDone_;
        const auto k = static_cast<uint32_t>(std::min<size_t>(left, n));
        emit(pendingCode_, pendingDone_, k, out);
        pos = k;
        pendingDone_ += k;
        if (pendingDone_ == length_[pendingCode_])
            pendingCode_ = -1;
    }

    const bool oldStyle = rules_.oldStyle;
    const int lastEntry = rules_.lastEntry;
    BitReader bits{in, inBytes, bytePos_, acc_, accBits_, oldStyle, rules_.bitLimit};
    int freeCode = freeCode_, width = width_, maxCode = maxCode_, previous = previous_;
    bool ended = ended_;
    // out[i] is byte given + i of the strip.
    const uint64_t given = given_;
    uint64_t previousStart = previousStart_;
    while (pos < n && !ended) {
        int code = bits.next(width);
        if (code == kLzwEoi) {
            ended = true;
            break;
        }
        if (code == kLzwClear) {
            freeCode = kLzwFirstFree;
            width = 9;
            maxCode = firstMaxCode(oldStyle);
            code = bits.next(width);
            // After CLEAR comes a byte, or the end.
            if (code > 255) {
                ended = true;
                break;
            }
            previousStart = given + pos;
            out[pos++] = static_cast<uint8_t>(code);
            previous = code;
            continue;
        }
        // Refused: a strip that does not start with CLEAR, and a code that
        // names an entry the table does not have yet.
        if (previous < 0 || code > freeCode) {
            ended = true;
            break;
        }
        if (freeCode <= lastEntry) {
            const int firstByte = code == freeCode ? first_[previous] : first_[code];
            prefix_[freeCode] = static_cast<uint16_t>(previous);
            suffix_[freeCode] = static_cast<uint8_t>(firstByte);
            first_[freeCode] = first_[previous];
            length_[freeCode] = static_cast<uint16_t>(length_[previous] + 1);
            start_[freeCode] = previousStart;
            ++freeCode;
            if (freeCode > maxCode && width < kLzwBitsMax) {
                ++width;
                maxCode = oldStyle ? (1 << width) - 1 : (1 << width) - 2;
            }
        } else if (code == freeCode) {
            ended = true;
            break;
        }
        previousStart = given + pos;
        if (code < 256) {
            out[pos++] = static_cast<uint8_t>(code);
        } else {
            const uint32_t len = length_[code];
            if (len <= n - pos) {
                // All but the last byte of an entry's string were given out
                // before the code that made it: where that was in this
                // call's output, they are copied from there.
                if (start_[code] >= given) {
                    const uint8_t* from = out + (start_[code] - given);
                    if (len <= 16 && n - pos >= 16) {
                        // One load before one store, so that a string that
                        // ends where it is written is copied whole.
                        uint8_t bytes[16];
                        std::memcpy(bytes, from, 16);
                        std::memcpy(out + pos, bytes, 16);
                    } else {
                        std::memcpy(out + pos, from, len - 1);
                    }
                    out[pos + len - 1] = suffix_[code];
                } else {
                    emit(code, 0, len, out + pos);
                }
                pos += len;
            } else {
                const auto k = static_cast<uint32_t>(n - pos);
                emit(code, 0, k, out + pos);
                pos = n;
                pendingCode_ = code;
                pendingDone_ = k;
            }
        }
        previous = code;
    }
    bytePos_ = bits.bytePos;
    acc_ = bits.acc;
    accBits_ = bits.accBits;
    given_ = given + pos;
    previousStart_ = previousStart;
    freeCode_ = freeCode;
    width_ = width;
    maxCode_ = maxCode;
    previous_ = previous;
    ended_ = ended;
    return pos;
}

} // namespace imgio

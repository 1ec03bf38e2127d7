#include "tiff_lzw_decoder.h"

#include <algorithm>
#include <cstring>

namespace imgio {
namespace {

// history_ starts with the 256 one-byte strings, so that a byte code is
// copied like any other; the strip's bytes follow.
constexpr size_t kHistoryStart = 320;
// A copy of a short string moves this many bytes at once; the history keeps
// room for the overrun past its end.
constexpr size_t kBlock = 16;
constexpr size_t kSlack = kLzwTableSize + 2 * kBlock;
// Bytes decoded per round before they are copied to the caller.
constexpr size_t kChunk = 65536;
// The bytes since the last CLEAR move to the front once they start this
// far into the history.
constexpr size_t kCompactAt = 262144;

int firstMaxCode(bool oldStyle) {
    return oldStyle ? 511 : 510;
}

int maxCodeOf(bool oldStyle, int width) {
    return oldStyle ? (1 << width) - 1 : (1 << width) - 2;
}

uint64_t entry(size_t start, uint32_t length) {
    return (uint64_t{length} << 32) | start;
}

// The bit reader of one strip, held in locals while a round decodes (bytes
// written to the history may alias anything, so state behind a pointer
// would be reloaded after every store). Each code comes out of one load of
// the eight bytes from the one it starts in.
template <bool OldStyle> struct BitReader {
    const uint8_t* in;
    size_t inBytes;
    uint64_t bitLimit;
    uint64_t pos; // bits taken
    // Below this bit position eight bytes can be loaded, and every code
    // starts within the bit limit.
    uint64_t fastBits = fastBitsOf(inBytes, bitLimit);

    static uint64_t fastBitsOf(size_t inBytes, uint64_t bitLimit) {
        const uint64_t loadable = inBytes >= 8 ? (uint64_t{inBytes} - 7) * 8 : 0;
        return bitLimit < loadable ? bitLimit + 1 : loadable;
    }

    int take(int width) {
        uint64_t word;
        std::memcpy(&word, in + (pos >> 3), 8);
        int code;
        if constexpr (OldStyle) {
            code = static_cast<int>((word >> (pos & 7)) & ((uint64_t{1} << width) - 1));
        } else {
            code = static_cast<int>((__builtin_bswap64(word) << (pos & 7)) >> (64 - width));
        }
        pos += static_cast<uint64_t>(width);
        return code;
    }

    // Near the end: the bit limit checked before each code, and only the
    // input's own bytes read.
    [[gnu::noinline]] int nextNearEnd(int width) {
        if (pos > bitLimit || pos + static_cast<uint64_t>(width) > uint64_t{inBytes} * 8)
            return kLzwEoi;
        const size_t at = static_cast<size_t>(pos >> 3);
        uint32_t v = 0;
        for (size_t i = 0; i < 3; ++i) {
            const uint32_t b = at + i < inBytes ? in[at + i] : 0;
            v |= OldStyle ? b << (8 * i) : b << (16 - 8 * i);
        }
        const auto shift = static_cast<int>(pos & 7);
        pos += static_cast<uint64_t>(width);
        const uint32_t mask = (1u << width) - 1;
        return static_cast<int>((OldStyle ? v >> shift : v >> (24 - shift - width)) & mask);
    }

    int next(int width) {
        if (pos >= fastBits) [[unlikely]]
            return nextNearEnd(width);
        return take(width);
    }
};

} // namespace

LzwDecoder::LzwDecoder() : history_(kHistoryStart + kSlack) {
    for (int i = 0; i < 256; ++i)
        history_[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    std::fill(table_, table_ + kLzwTableSize, kUnbacked);
    start({});
}

void LzwDecoder::backBytes(bool backed) {
    for (int i = 0; i < 256; ++i)
        table_[i] = backed ? entry(static_cast<size_t>(i), 1) : kUnbacked;
}

void LzwDecoder::forgetEntries() {
    std::fill(table_ + kLzwFirstFree, table_ + std::max(freeCode_, kLzwFirstFree), kUnbacked);
}

void LzwDecoder::start(const LzwDecodeRules& rules) {
    forgetEntries();
    // Until the strip's first CLEAR no code is backed.
    if (cleared_)
        backBytes(false);
    rules_ = rules;
    bitPos_ = 0;
    freeCode_ = kLzwFirstFree;
    width_ = 9;
    maxCode_ = firstMaxCode(rules.oldStyle);
    cleared_ = false;
    previousStart_ = 0;
    previousLength_ = 0;
    pos_ = read_ = clearStart_ = kHistoryStart;
    fullEnd_ = 0;
    ended_ = false;
}

void LzwDecoder::compact() {
    if (freeCode_ > rules_.lastEntry && pos_ > fullEnd_)
        pos_ = read_ = fullEnd_;
    if (clearStart_ - kHistoryStart < kCompactAt)
        return;
    const size_t shift = clearStart_ - kHistoryStart;
    std::memmove(history_.data() + kHistoryStart, history_.data() + clearStart_,
                 pos_ - clearStart_);
    for (int c = kLzwFirstFree; c < std::min(freeCode_, kLzwTableSize); ++c)
        table_[c] -= shift;
    previousStart_ -= static_cast<uint32_t>(shift);
    if (fullEnd_)
        fullEnd_ -= shift;
    pos_ -= shift;
    read_ = pos_;
    clearStart_ = kHistoryStart;
}

template <bool OldStyle> void LzwDecoder::fill(const uint8_t* in, size_t inBytes, size_t wanted) {
    const size_t target = read_ + wanted;
    if (history_.size() < target + kSlack)
        history_.resize(target + kSlack);
    uint8_t* const h = history_.data();
    uint64_t* const table = table_;
    BitReader<OldStyle> bits{in, inBytes, rules_.bitLimit, bitPos_};
    const int lastEntry = rules_.lastEntry;
    int freeCode = freeCode_, width = width_, maxCode = maxCode_;
    int growAt = std::min(maxCode, lastEntry);
    size_t pos = pos_;
    size_t previousStart = previousStart_;
    uint32_t previousLength = previousLength_;
    bool ended = false;
    while (pos < target) {
        int code = bits.next(width);
        const uint64_t e = table[code];
        uint32_t length;
        if (e & kUnbacked) [[unlikely]] {
            if (code == kLzwClear) {
                if (!cleared_)
                    backBytes(true);
                cleared_ = true;
                std::fill(table + kLzwFirstFree, table + std::max(freeCode, kLzwFirstFree),
                          kUnbacked);
                freeCode = kLzwFirstFree;
                width = 9;
                maxCode = firstMaxCode(OldStyle);
                growAt = std::min(maxCode, lastEntry);
                code = bits.next(width);
                // After CLEAR comes a byte, or the end.
                if (code > 255) {
                    ended = true;
                    break;
                }
                clearStart_ = pos;
                fullEnd_ = 0;
                h[pos] = static_cast<uint8_t>(code);
                previousStart = pos;
                previousLength = 1;
                ++pos;
                continue;
            }
            // Refused: EOI, any code before the first CLEAR, a code that
            // names an entry the table does not have yet, and the entry
            // being made once the table is full.
            if (!cleared_ || code != freeCode || freeCode > lastEntry) {
                ended = true;
                break;
            }
            // The entry being made: the previous string and its own first
            // byte, which lies right behind it.
            length = previousLength + 1;
            std::memmove(h + pos, h + previousStart, previousLength);
            h[pos + previousLength] = h[previousStart];
        } else {
            // Every entry's string ends at or before pos, so the one block
            // load comes before any byte it needs is overwritten.
            const uint8_t* from = h + static_cast<uint32_t>(e);
            length = static_cast<uint32_t>(e >> 32);
            if (length <= kBlock) {
                uint8_t block[kBlock];
                std::memcpy(block, from, kBlock);
                std::memcpy(h + pos, block, kBlock);
            } else {
                std::memcpy(h + pos, from, length);
            }
        }
        // One test a code until the width grows or the table fills.
        if (freeCode < growAt) [[likely]] {
            table[freeCode++] = entry(previousStart, previousLength + 1);
        } else if (freeCode <= lastEntry) {
            table[freeCode++] = entry(previousStart, previousLength + 1);
            if (freeCode > maxCode && width < kLzwBitsMax) {
                ++width;
                maxCode = maxCodeOf(OldStyle, width);
            }
            if (freeCode > lastEntry)
                fullEnd_ = pos + length;
            growAt = std::min(maxCode, lastEntry);
        }
        previousStart = pos;
        previousLength = length;
        pos += length;
    }
    bitPos_ = bits.pos;
    freeCode_ = freeCode;
    width_ = width;
    maxCode_ = maxCode;
    pos_ = pos;
    previousStart_ = static_cast<uint32_t>(previousStart);
    previousLength_ = previousLength;
    ended_ = ended;
}

size_t LzwDecoder::decode(const uint8_t* in, size_t inBytes, uint8_t* out, size_t n) {
    size_t done = 0;
    for (;;) {
        const size_t take = std::min(n - done, pos_ - read_);
        std::memcpy(out + done, history_.data() + read_, take);
        read_ += take;
        done += take;
        if (done == n || ended_)
            return done;
        compact();
        const size_t wanted = std::min(n - done, kChunk);
        if (rules_.oldStyle)
            fill<true>(in, inBytes, wanted);
        else
            fill<false>(in, inBytes, wanted);
    }
}

} // namespace imgio

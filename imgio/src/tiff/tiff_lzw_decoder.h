// The LZW decoder of strips that the TIFF codec and the LSM reader share:
// CLEAR 256, EOI 257, first free code 258, widths 9 to 12. What differs
// between its users is given as rules: the bit order, the last table entry
// it makes, and a bit position past which no code is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace imgio {

// The codes of TIFF LZW, for its encoder too.
inline constexpr int kLzwClear = 256;
inline constexpr int kLzwEoi = 257;
inline constexpr int kLzwFirstFree = 258;
inline constexpr int kLzwBitsMax = 12;
inline constexpr int kLzwTableSize = 4096;

struct LzwDecodeRules {
    // Codes least significant bit first, widths growing one code later
    // (the older form of TIFF LZW); otherwise most significant bit first
    // with the early switch.
    bool oldStyle = false;
    // The highest code the table makes; a code past it that names the
    // entry being made ends the strip.
    int lastEntry = kLzwTableSize - 2;
    // No code is read once this many bits of the strip are taken.
    uint64_t bitLimit = std::numeric_limits<uint64_t>::max();
};

// One strip at a time: start() at each strip, then decode() as often as the
// strip's bytes are wanted. A string that passes the end of one call's
// output is finished by the next call. The strip ends at EOI, at the end
// of its input, at the bit limit, at a strip that does not start with
// CLEAR, and at a code no table entry backs.
class LzwDecoder {
public:
    LzwDecoder();

    void start(const LzwDecodeRules& rules);
    // Up to n bytes of the strip's string of bytes into out; the count
    // written, less than n only when the strip ended.
    size_t decode(const uint8_t* in, size_t inBytes, uint8_t* out, size_t n);

private:
    // Writes bytes [skip, skip + count) of the code's string to out.
    void emit(int code, uint32_t skip, uint32_t count, uint8_t* out) const;

    uint16_t prefix_[kLzwTableSize];
    uint8_t suffix_[kLzwTableSize];
    uint8_t first_[kLzwTableSize];
    uint16_t length_[kLzwTableSize];
    // Where in the strip's string of bytes each entry's string was given
    // out: an entry whose bytes lie in one call's output is copied from
    // there rather than walked back along its prefixes.
    uint64_t start_[kLzwTableSize];
    LzwDecodeRules rules_;
    int freeCode_ = kLzwFirstFree;
    int width_ = 9;
    int maxCode_ = 510;
    int previous_ = -1;
    size_t bytePos_ = 0;
    uint64_t acc_ = 0;
    int accBits_ = 0;
    int pendingCode_ = -1;
    uint32_t pendingDone_ = 0;   // bytes of the pending string already given out
    uint64_t given_ = 0;         // bytes of the strip given out by earlier calls
    uint64_t previousStart_ = 0; // where the previous code's string was given out
    bool ended_ = false;
};

} // namespace imgio

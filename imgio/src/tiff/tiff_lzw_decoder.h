// The LZW decoder of strips that the TIFF codec and the LSM reader share:
// CLEAR 256, EOI 257, first free code 258, widths 9 to 12. What differs
// between its users is given as rules: the bit order, the last table entry
// it makes, and a bit position past which no code is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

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
//
// Strings are decoded into the decoder's own history of the strip since its
// last CLEAR, where every table entry's string lies whole: a code is one
// copy of a known length from there, and the caller's bytes are copied out
// of it.
class LzwDecoder {
public:
    LzwDecoder();

    void start(const LzwDecodeRules& rules);
    // Up to n bytes of the strip's string of bytes into out; the count
    // written, less than n only when the strip ended.
    size_t decode(const uint8_t* in, size_t inBytes, uint8_t* out, size_t n);

private:
    // Decodes codes until the history holds `wanted` bytes past read_, or
    // the strip ends.
    template <bool OldStyle> void fill(const uint8_t* in, size_t inBytes, size_t wanted);
    // With everything given out: drops what no entry can name any more,
    // and moves the strip's bytes since the last CLEAR to the front once
    // they lie far from it.
    void compact();
    // Entries from the first free code up to freeCode_ name nothing.
    void forgetEntries();
    // The byte codes name their bytes, or (before a strip's first CLEAR)
    // nothing.
    void backBytes(bool backed);

    // Per code: bits 0-31 where its string starts in history_, bits 32-47
    // its length; kUnbacked for CLEAR, EOI, codes not made yet, and every
    // code before a strip's first CLEAR.
    static constexpr uint64_t kUnbacked = uint64_t{1} << 63;
    uint64_t table_[kLzwTableSize];
    std::vector<uint8_t> history_;
    LzwDecodeRules rules_;
    uint64_t bitPos_ = 0; // bits of the strip taken
    int freeCode_ = kLzwFirstFree;
    int width_ = 9;
    int maxCode_ = 510;
    bool cleared_ = false; // a CLEAR was read: the previous code is set
    uint32_t previousStart_ = 0;
    uint32_t previousLength_ = 0;
    size_t pos_ = 0;        // end of the decoded bytes in history_
    size_t read_ = 0;       // end of the bytes given out
    size_t clearStart_ = 0; // where the bytes since the last CLEAR start
    size_t fullEnd_ = 0;    // end of the last entry's string once the table is full
    bool ended_ = false;
};

} // namespace imgio

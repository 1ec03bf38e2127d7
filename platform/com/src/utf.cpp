/*
 * Converts between UTF-8 and UTF-16 in one forward pass, putting U+FFFD in place of ill-formed
 * input instead of failing. Both directions work by length, so zero characters pass through like
 * others and no terminator is written.
 */
#include "utf.h"

#include <cstdint>
#include <cstring>

namespace comlite {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

} // namespace

std::size_t Utf8ToUtf16(std::string_view in, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const unsigned char* end = p + in.size();
    char16_t* o = out;
    while (p < end) {
        // Runs of ASCII go eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // A set top bit in any of the eight bytes means non-ASCII; the block is then left to
            // the single-step code, and the fast loop is tried again after each character.
            if (word & 0x8080808080808080ull)
                break;
            for (int i = 0; i < 8; ++i)
                o[i] = p[i];
            o += 8;
            p += 8;
        }
        if (p == end)
            break;
        unsigned char c = *p;
        if (c < 0x80) {
            *o++ = c;
            ++p;
            continue;
        }
        // The well-formed sequences: how many bytes follow the lead byte and
        // the range of the first of them (the rest are 80..BF).
        int follow = 0;
        // The narrowed ranges shut out overlong forms (E0, F0), surrogates (ED) and values above
        // U+10FFFF (F4). Lead bytes outside the three branches keep `follow` at 0.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        }
        // A sequence cut short is replaced as a whole, once (the longest
        // start of a well-formed sequence), as is every byte that starts none.
        char32_t v = follow == 1 ? (c & 0x1F) : follow == 2 ? (c & 0x0F) : (c & 0x07);
        int taken = 0;
        // E2 82 AC starts with v = 2, grows to 0x82 and ends as 0x20AC. The bound on `end` keeps a
        // sequence cut off by the end of input from being read past.
        while (taken < follow && p + 1 + taken < end) {
            unsigned char next = p[1 + taken];
            if (next < (taken == 0 ? low : 0x80) || next > (taken == 0 ? high : 0xBF))
                break;
            v = (v << 6) | (next & 0x3F);
            ++taken;
        }
        if (follow == 0 || taken < follow) {
            *o++ = kReplacement;
            // The byte that broke the sequence is not consumed, as it may start a character: E2 82
            // 41 gives one U+FFFD and then "A".
            p += 1 + taken;
            continue;
        }
        p += 1 + follow;
        if (v >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            v -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (v >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(v);
        }
    }
    return static_cast<std::size_t>(o - out);
}

std::string Utf16ToUtf8(std::u16string_view in) {
    std::string out;
    // Exact for pure ASCII; other text can need up to three bytes per unit, and the string then
    // grows.
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t v = in[i];
        if (v >= 0xD800 && v <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second unit is skipped
            // because the pair is one character.
            v = 0x10000 + ((v - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (v >= 0xD800 && v <= 0xDFFF) {
            v = kReplacement;
        }
        if (v < 0x80) {
            out += static_cast<char>(v);
        } else if (v < 0x800) {
            out += static_cast<char>(0xC0 | (v >> 6));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            out += static_cast<char>(0xE0 | (v >> 12));
            out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (v >> 18));
            out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (v & 0x3F));
        }
    }
    return out;
}

} // namespace comlite

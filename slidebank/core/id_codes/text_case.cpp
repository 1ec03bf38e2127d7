#include "core/id_codes/text_case.h"

#include <array>

namespace slidebank::id_codes {

namespace {

// The lower-case code point of an upper-case letter of Windows-1252, or the
// code point itself.
char32_t LowerOf1252Letter(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    switch (c) {
    case 0x160: // Š
    case 0x152: // Œ
    case 0x17D: // Ž
        return c + 1;
    case 0x178: // Ÿ
        return 0xFF;
    default:
        return c;
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string FoldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out += static_cast<char>(LowerOf1252Letter(b0));
            ++i;
            continue;
        }
        // Only the two-byte forms hold letters that fold; everything else
        // (longer forms, stray bytes) is kept as it is.
        if ((b0 & 0xE0) == 0xC0 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const char32_t c = (char32_t(b0 & 0x1F) << 6) |
                               char32_t(static_cast<unsigned char>(text[i + 1]) & 0x3F);
            AppendUtf8(out, LowerOf1252Letter(c));
            i += 2;
            continue;
        }
        out += text[i];
        ++i;
    }
    return out;
}

std::string SortKey(std::string_view text) {
    // A permutation of the byte values: controls, then the punctuation in
    // its ASCII order, then digits, then letters and everything above.
    static const auto rank = [] {
        std::array<unsigned char, 256> r{};
        unsigned next = 0;
        auto place = [&](unsigned from, unsigned to) {
            for (unsigned b = from; b <= to; ++b)
                r[b] = static_cast<unsigned char>(next++);
        };
        place(0x00, 0x2F);
        place(0x3A, 0x40);
        place(0x5B, 0x60);
        place(0x7B, 0x7F);
        place(0x30, 0x39);
        place(0x41, 0x5A);
        place(0x61, 0x7A);
        place(0x80, 0xFF);
        return r;
    }();
    std::string key = FoldCase(text);
    for (char& c : key)
        c = static_cast<char>(rank[static_cast<unsigned char>(c)]);
    return key;
}

bool SameText(std::string_view a, std::string_view b) {
    return FoldCase(a) == FoldCase(b);
}

int IndexOfText(const std::vector<std::string>& list, std::string_view text) {
    const std::string key = FoldCase(text);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (FoldCase(list[i]) == key)
            return static_cast<int>(i);
    return -1;
}

} // namespace slidebank::id_codes

#include "core/decoding/text_case.h"

namespace slidebank::decoding {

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

} // namespace slidebank::decoding

/*
 * Converts GUIDs to and from the braced text form. Both ParseGuid overloads share one template,
 * which checks the fixed layout, gathers the digits into 16 bytes in text order and then builds
 * the fields from them. FormatGuid writes the fields in that same order, so its output parses back
 * to an equal GUID.
 */
#include "guid_text.h"

#include <cstdio>

namespace comlite {

namespace {

int HexValue(char32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    return -1;
}

template <class Char> std::optional<GUID> Parse(std::basic_string_view<Char> text) {
    // Positions of the dashes in "{8-4-4-4-12}"; every other inner
    // character is a hexadecimal digit.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    unsigned char bytes[16];
    int nibbles = 0;
    // The 36 inner characters are 4 dashes and 32 digits, so a full pass fills exactly 16 bytes.
    for (std::size_t i = 1; i < 37; ++i) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        int v = HexValue(static_cast<char32_t>(text[i]));
        if (v < 0)
            return std::nullopt;
        // The first digit of a pair assigns the byte and the second is or-ed in, so the array
        // needs no initial value: "6B" gives 0x60, then 0x6B.
        if (nibbles % 2 == 0)
            bytes[nibbles / 2] = static_cast<unsigned char>(v << 4);
        else
            bytes[nibbles / 2] |= static_cast<unsigned char>(v);
        ++nibbles;
    }
    GUID g;
    // Text order is most significant byte first, so shifts build the integers the same way on any
    // byte order.
    g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    return g;
}

} // namespace

std::optional<GUID> ParseGuid(std::u16string_view text) {
    return Parse(text);
}
std::optional<GUID> ParseGuid(std::string_view text) {
    return Parse(text);
}

std::string FormatGuid(const GUID& g) {
    char buffer[39];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return std::string(buffer, 38);
}

} // namespace comlite

/*
 * Turns setting text into numbers and numbers into text. The parsers trim blanks and then return
 * nothing unless the whole rest is a number, which lets MemIniFile's typed reads fall back to
 * their defaults.
 */
#include "platform/ini/ini_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace platform::initext {

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    // from_chars takes no '+', and no '-' for an unsigned type, so the sign comes off first; -$1F
    // gives -31.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // Hexadecimal spells the bit pattern, so $FFFFFFFF is -1 as in the file
    // formats that store masks; decimal must fit the signed range.
    if (base == 16 && !negative && magnitude <= 0xFFFFFFFFull)
        return std::int32_t(std::uint32_t(magnitude));
    std::int64_t v = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
    // 2147483648 and $100000000 end up refused here, while -2147483648 still fits.
    if (magnitude > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ||
        v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(v);
}

std::optional<double> ParseFloat(std::string_view text) {
    text = TrimBlanks(text);
    if (text.empty())
        return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

// Fifteen significant digits keep 0.1 as 0.1, at the price of the last bits: a third becomes
// 0.333333333333333 and reads back slightly smaller.
std::string FormatFloat(double value) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

} // namespace platform::initext

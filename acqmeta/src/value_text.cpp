/*
 * Turns 32-bit integers and doubles into decimal text and back. Both parsers walk over blanks,
 * sign and digits with the shared skip helpers, which yield positions rather than copies, and
 * refuse text without a digit before converting anything. The double parser then hands just the
 * accepted characters to the C library under a fixed "C" locale.
 */
#include "value_text.h"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace acqmeta {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t skipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

std::size_t skipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i;
}

// Created on the first call and kept for the life of the process; a function-local static is
// initialised once even with several threads.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

} // namespace

std::string formatInt(std::int32_t value) {
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%" PRId32, value);
    return std::string(digits, static_cast<std::size_t>(n));
}

std::string formatDouble(double value) {
    // The largest double has 309 integer digits.
    std::array<char, 400> digits;
    const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                 std::chars_format::fixed, 6);
    return std::string(digits.data(), r.ptr);
}

std::optional<std::int32_t> parseInt(std::string_view text) {
    std::size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t end = skipDigits(text, i);
    if (end == i)
        return std::nullopt;
    // Unsigned arithmetic wraps where signed overflow would be undefined: "4294967297" gives 1. It
    // also lets "-2147483648" negate to the smallest int32_t.
    std::uint32_t magnitude = 0;
    for (; i < end; ++i)
        magnitude = magnitude * 10u + static_cast<std::uint32_t>(text[i] - '0');
    if (negative)
        magnitude = 0u - magnitude;
    return static_cast<std::int32_t>(magnitude);
}

std::optional<double> parseDouble(std::string_view text) {
    const std::size_t start = skipBlanks(text);
    std::size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t intEnd = skipDigits(text, i);
    std::size_t end = intEnd;
    std::size_t fracDigits = 0;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fracEnd = skipDigits(text, end + 1);
        fracDigits = fracEnd - end - 1;
        end = fracEnd;
    }
    if (intEnd == i && fracDigits == 0)
        return std::nullopt;
    // An exponent counts only with a digit behind it: "2e+" leaves end before the 'e' and reads as
    // 2.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        const std::size_t expEnd = skipDigits(text, e);
        if (expEnd > e)
            end = expEnd;
    }
    // strtod_l needs a NUL-ended string, and the cut keeps it from reading further than the scan
    // did: "0x10" arrives as "0".
    const std::string number(text.substr(start, end - start));
    return strtod_l(number.c_str(), nullptr, cLocale());
}

} // namespace acqmeta

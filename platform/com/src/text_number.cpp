/*
 * Checks the whole text against a small number grammar by hand and only then lets the library
 * compute the value. The scan keeps out forms that from_chars would accept, such as "inf", and
 * records whether a point or exponent was seen. The result carries a rounded double and, for plain
 * integers that fit, an exact 64-bit magnitude beside the sign.
 */
#include "text_number.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include <locale.h>

namespace comlite {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<ParsedNumber> ParseNumber(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    std::string_view s = text.substr(b, e - b);

    ParsedNumber n;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        n.negative = s[i] == '-';
        ++i;
    }
    std::size_t intStart = i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    std::size_t intDigits = i - intStart;
    std::size_t fracDigits = 0;
    bool point = false;
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        std::size_t fracStart = i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        fracDigits = i - fracStart;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do not.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    bool exponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t expStart = i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        // An exponent mark needs digits, so "1e" and "1e+" are refused.
        if (i == expStart)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;

    // from_chars takes no leading "+" and always works in the C locale.
    std::size_t numberStart = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    std::string_view body = s.substr(numberStart);
    double magnitude = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), magnitude);
    if (ptr != body.data() + body.size() ||
        (ec != std::errc() && ec != std::errc::result_out_of_range))
        return std::nullopt;
    // from_chars leaves `magnitude` unchanged here. "1e400" becomes infinite, which callers must
    // test for, and "1e-400" becomes zero; neither is a parse failure.
    if (ec == std::errc::result_out_of_range) {
        // strtod in the C locale tells too large (infinite, an overflow
        // for every target) from too small (zero).
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
        std::string copy(body);
        magnitude = strtod_l(copy.c_str(), nullptr, cLocale);
    }
    n.real = n.negative ? -magnitude : magnitude;

    // 18446744073709551615 is still exact; one more overflows, leaving `exact` false and just the
    // rounded `real`. The digits are read without their sign, which stays in `negative`.
    if (!point && !exponent) {
        std::uint64_t value = 0;
        auto r = std::from_chars(s.data() + intStart, s.data() + intStart + intDigits, value);
        if (r.ec == std::errc()) {
            n.exact = true;
            n.magnitude = value;
        }
    }
    return n;
}

} // namespace comlite

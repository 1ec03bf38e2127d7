/*
 * Converts typed text to numbers by trimming it, dropping a leading plus sign and handing the rest
 * to std::from_chars. A result counts only if the whole text was consumed and the value fits the
 * type.
 */
#include "core/stats/number_text.h"

#include <charconv>
#include <string>

namespace slidebank {

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

std::optional<double> ParseFloatText(std::string_view text, char decimalSeparator) {
    std::string s(Trimmed(text));
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    // Only digits, one separator, a sign and an exponent make a number here:
    // no "inf", "nan", hexadecimal or the other decimal mark.
    bool sawDigit = false;
    for (char& ch : s) {
        if (ch >= '0' && ch <= '9') {
            sawDigit = true;
        } else if (ch == decimalSeparator) {
            // std::from_chars expects a point whatever the locale. With ',' as separator "2,5"
            // becomes "2.5", while a typed "2.5" is refused below.
            ch = '.';
        } else if (ch != '-' && ch != '+' && ch != 'e' && ch != 'E') {
            return std::nullopt;
        }
    }
    if (!sawDigit)
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end test refuses text with a remainder, such as "1.2.3", and the error code refuses
    // values out of range, such as "1e999".
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseIntegerText(std::string_view text) {
    std::string s(Trimmed(text));
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // "2.5" is refused because parsing stops at the point, and 3000000000 because it exceeds 32
    // bits.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

} // namespace slidebank

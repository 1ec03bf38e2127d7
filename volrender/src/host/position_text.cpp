/*
 * Turns edit text into numbers and numbers into text. The readers share one helper that skips
 * blanks and a plus sign, then parse as far as the number goes and ignore the rest, so "12.5 mm"
 * reads as 12.5. Failure is an empty optional, which only ReadDecimalPrefix turns into 0.
 */
#include "host/position_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace volrender {
namespace {

// The text after leading blanks and a '+' sign (which from_chars does not
// take); a '-' stays.
const char* NumberStart(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    // The plus in "+-5" is kept, so that from_chars fails on it instead of reading -5.
    if (*p == '+' && p[1] != '-')
        ++p;
    return p;
}

} // namespace

std::optional<double> ReadDecimal(const std::string& text) {
    const char* p = NumberStart(text);
    const char* end = text.c_str() + text.size();
    // Only a digit or a point after an optional minus starts a number, so
    // that "inf" and "nan" are none.
    const char* q = *p == '-' ? p + 1 : p;
    if (q >= end || !((*q >= '0' && *q <= '9') || *q == '.'))
        return std::nullopt;
    double value = 0;
    // The general format has no hexadecimal, so "0x10" stops at the x and reads as 0.
    const auto [at, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error != std::errc() || at == p || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double ReadDecimalPrefix(const std::string& text) {
    return ReadDecimal(text).value_or(0.0);
}

std::optional<std::int32_t> ReadInteger(const std::string& text) {
    const char* p = NumberStart(text);
    const char* end = text.c_str() + text.size();
    std::int32_t value = 0;
    const auto [at, error] = std::from_chars(p, end, value, 10);
    if (error != std::errc() || at == p)
        return std::nullopt;
    return value;
}

double WrapDegrees(double degrees) {
    if (!std::isfinite(degrees) || (degrees <= 180.0 && degrees >= -180.0))
        return degrees;
    // fmod keeps the sign and leaves less than one turn, so a single correction is enough: 540
    // becomes 180 and stays, -190 becomes 170.
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped > 180.0)
        wrapped -= 360.0;
    else if (wrapped < -180.0)
        wrapped += 360.0;
    return wrapped;
}

std::string FormatNumber(const char* format, double value) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, format, value);
    // snprintf returns the length the whole text would have had, so a longer text is cut to the 63
    // characters that fit before the terminator.
    return n > 0 ? std::string(text, std::size_t(std::min(n, int(sizeof text) - 1)))
                 : std::string();
}

std::string FormatGeneral(double value) {
    return FormatNumber("%.15g", value);
}

} // namespace volrender

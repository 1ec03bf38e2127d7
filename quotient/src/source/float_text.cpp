/*
 * Turns doubles into short decimal text and back through the C library's printf and strtod, so
 * both directions use the decimal separator of the current C locale. Writing first rounds to 15
 * significant digits in scientific form, reads the exponent from that rounded text and then
 * chooses fixed or exponent notation.
 */
#include "source/float_text.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quotient {

namespace {

// Drops the zeros after the last significant decimal, and the separator
// when no decimal is left.
void TrimDecimals(std::string& text) {
    const char* point = std::localeconv()->decimal_point;
    const std::size_t at = text.find(point);
    if (at == std::string::npos)
        return;
    std::size_t end = text.size();
    // Stops at the separator, so zeros of the integer part stay: "100.50" becomes "100.5" and
    // "100.00" becomes "100".
    while (end > at + std::strlen(point) && text[end - 1] == '0')
        --end;
    if (end == at + std::strlen(point))
        end = at;
    text.erase(end);
}

} // namespace

std::string FloatToStr(double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0.0)
        return "0";
    char scientific[48];
    std::snprintf(scientific, sizeof scientific, "%.14e", value);
    const char* e = std::strchr(scientific, 'e');
    // Taken after rounding: 999999999999999.9 prints as 1.00000000000000e+15, so it counts as
    // exponent 15 and is written "1E15".
    const int exponent = std::atoi(e + 1);
    if (std::fabs(value) >= 0.00001 && exponent < 15) {
        char fixed[64];
        // 14 - exponent decimals make 15 significant digits: 1234.5 has exponent 3, prints with 11
        // decimals and is trimmed back to "1234.5".
        std::snprintf(fixed, sizeof fixed, "%.*f", exponent >= 14 ? 0 : 14 - exponent, value);
        std::string text = fixed;
        TrimDecimals(text);
        return text;
    }
    std::string mantissa(scientific, std::size_t(e - scientific));
    TrimDecimals(mantissa);
    return mantissa + "E" + std::to_string(exponent);
}

std::optional<double> StrToFloat(const std::string& text) {
    // strtod converts nothing here, so end would equal the end of the text and the check below
    // would let 0 through.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

} // namespace quotient

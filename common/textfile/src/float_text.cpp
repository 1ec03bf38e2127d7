/*
 * Turns a double into text with at most 15 significant digits and the caller's decimal separator.
 * NaN, infinities and zero return early, which leaves the digit layout only finite nonzero values.
 * The sign is taken off first and put back at the end.
 */
#include "textfile/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace textfile {

std::string FloatToText(double value, char decimalSeparator) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    // Also true for negative zero, which therefore loses its sign.
    if (value == 0)
        return "0";

    // 15 significant digits as d.dddddddddddddde+X, then laid out by hand so
    // that the rounding happens exactly once.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string s(buf);
    bool negative = s[0] == '-';
    if (negative)
        s.erase(0, 1);
    auto ePos = s.find('e');
    int exponent = std::atoi(s.c_str() + ePos + 1);
    // Skips the point at index 1: 123.45 gives digits "12345" (once trailing zeros go) and
    // exponent 2.
    std::string digits = s.substr(0, 1) + s.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    // Plain notation from 0.00001 up to below 1E15; 1e15 itself becomes "1E15".
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out = "0";
            out += decimalSeparator;
            out.append(std::size_t(-exponent - 1), '0');
            out += digits;
        } else if (std::size_t(exponent + 1) >= digits.size()) {
            // 1200 has digits "12" and exponent 3, so two zeros are appended.
            out = digits;
            out.append(std::size_t(exponent + 1) - digits.size(), '0');
        } else {
            out = digits.substr(0, std::size_t(exponent + 1));
            out += decimalSeparator;
            out += digits.substr(std::size_t(exponent + 1));
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) {
            out += decimalSeparator;
            out += digits.substr(1);
        }
        out += "E" + std::to_string(exponent);
    }
    return negative ? "-" + out : out;
}

} // namespace textfile

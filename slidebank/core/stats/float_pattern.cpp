/*
 * Formats in two steps, first to 15 significant digits and then by rounding those digits half up.
 * So 2.675 with two decimals gives "2.68", although the stored double lies slightly below 2.675.
 */
#include "core/stats/float_pattern.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace slidebank {

std::string FormatFixed(double value, int decimals, char decimalSeparator) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (decimals < 0)
        decimals = 0;

    // The 15 significant digits d0 d1 ... d14 of |value| stand for
    // 0.d0d1...d14 x 10^(exponent + 1).
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // The layout is fixed: one digit, the point, 14 digits, "e", and the exponent from position
    // 17.
    std::string digits = std::string(1, buf[0]) + std::string(buf + 2, buf + 16);
    int exponent = std::atoi(buf + 17);
    int pointPos = exponent + 1; // digits before the decimal point

    int keep = pointPos + decimals;
    // A negative count means that the value lies below a tenth of the last decimal place, so
    // nothing can round up.
    if (value == 0 || keep < 0) {
        digits.clear();
        pointPos = 0;
    } else if (keep < int(digits.size())) {
        bool roundUp = digits[std::size_t(keep)] >= '5';
        digits.resize(std::size_t(keep));
        if (roundUp) {
            int i = keep - 1;
            while (i >= 0 && digits[std::size_t(i)] == '9')
                digits[std::size_t(i--)] = '0';
            if (i >= 0) {
                ++digits[std::size_t(i)];
            } else {
                // The carry ran past the first digit: 9.996 with two decimals goes from "999" to
                // "1000", and the point moves to give "10.00".
                digits = std::string(1, '1').append(digits);
                ++pointPos;
            }
        }
    }

    // Lay the digits out around the decimal point, padding with zeros.
    std::string intPart, fracPart;
    for (int pos = 0; pos < pointPos; ++pos)
        intPart += pos < int(digits.size()) ? digits[std::size_t(pos)] : '0';
    if (intPart.empty())
        intPart.push_back('0');
    // Negative positions are the zeros before the first digit, as in 0.05.
    for (int pos = pointPos; pos < pointPos + decimals; ++pos)
        fracPart += pos >= 0 && pos < int(digits.size()) ? digits[std::size_t(pos)] : '0';

    // Keeps the sign off a value that rounded to zero: -0.001 with two decimals gives "0.00".
    bool allZero = digits.find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !allZero) ? "-" : "";
    out += intPart;
    if (decimals > 0) {
        out += decimalSeparator;
        out += fracPart;
    }
    return out;
}

} // namespace slidebank

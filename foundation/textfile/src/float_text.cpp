#include "textfile/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace textfile {

namespace {

// A finite, non-zero value's 15 significant digits without trailing zeros,
// and the power of ten of the first one: 1234.5 gives "12345" and 3.
// Printed once as d.dddddddddddddde+X, so the rounding happens exactly once.
struct SignificantDigits {
    bool negative;
    int exponent;
    std::string digits;
};

SignificantDigits SplitDigits(double value) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string s(buf);
    const bool negative = s[0] == '-';
    if (negative)
        s.erase(0, 1);
    const auto ePos = s.find('e');
    const int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string digits = s.substr(0, 1) + s.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return {negative, exponent, std::move(digits)};
}

std::string FixedLayout(const SignificantDigits& d, char decimalSeparator) {
    std::string out;
    if (d.exponent < 0) {
        // Pushed, not assigned from "0": GCC 12 at -O3 misreads the
        // assignment as an overlapping copy (-Wrestrict).
        out.push_back('0');
        out += decimalSeparator;
        out.append(std::size_t(-d.exponent - 1), '0');
        out += d.digits;
    } else if (std::size_t(d.exponent + 1) >= d.digits.size()) {
        out = d.digits;
        out.append(std::size_t(d.exponent + 1) - d.digits.size(), '0');
    } else {
        out = d.digits.substr(0, std::size_t(d.exponent + 1));
        out += decimalSeparator;
        out += d.digits.substr(std::size_t(d.exponent + 1));
    }
    return out;
}

std::string ExponentLayout(const SignificantDigits& d, char decimalSeparator) {
    std::string out = d.digits.substr(0, 1);
    if (d.digits.size() > 1) {
        out += decimalSeparator;
        out += d.digits.substr(1);
    }
    out += 'E';
    out += std::to_string(d.exponent);
    return out;
}

// Appended, not "-" + out: GCC 12 misreads that as an overlapping copy
// (-Wrestrict) at -O2 and above.
std::string WithSign(bool negative, std::string out) {
    if (!negative)
        return out;
    std::string withSign(1, '-');
    withSign += out;
    return withSign;
}

} // namespace

std::string FloatToText(double value, char decimalSeparator) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";
    const SignificantDigits d = SplitDigits(value);
    const bool fixed = d.exponent >= -5 && d.exponent < 15;
    return WithSign(d.negative,
                    fixed ? FixedLayout(d, decimalSeparator) : ExponentLayout(d, decimalSeparator));
}

std::string FixedFloatText(double value, char decimalSeparator) {
    if (!std::isfinite(value))
        return "";
    if (value == 0)
        return "0";
    const SignificantDigits d = SplitDigits(value);
    return WithSign(d.negative, FixedLayout(d, decimalSeparator));
}

} // namespace textfile

#include "core/summary/summary_number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "textfile/number_text.h"

namespace slidebank {

std::string FixedFloatText(double value, char decimalSeparator) {
    if (!std::isfinite(value))
        return "";
    if (value == 0)
        return "0";
    // 15 significant digits as d.dddddddddddddde+X, laid out by hand so that
    // the rounding happens exactly once.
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

    std::string out;
    if (exponent < 0) {
        out = "0";
        out += decimalSeparator;
        out.append(std::size_t(-exponent - 1), '0');
        out += digits;
    } else if (std::size_t(exponent + 1) >= digits.size()) {
        out = digits;
        out.append(std::size_t(exponent + 1) - digits.size(), '0');
    } else {
        out = digits.substr(0, std::size_t(exponent + 1));
        out += decimalSeparator;
        out += digits.substr(std::size_t(exponent + 1));
    }
    return negative ? "-" + out : out;
}

std::string SummaryNumberText(double value, int decimals, char decimalSeparator) {
    return textfile::TruncateDecimals(FixedFloatText(value, decimalSeparator), decimals,
                                      decimalSeparator);
}

} // namespace slidebank

// Numbers as text: the class library's general float format, and cutting a
// number's text to a count of decimals.
#pragma once

#include <string>

namespace textfile {

// The text up to its first decimal separator and at most `decimals` digits
// after it; digits beyond are dropped, never rounded into the last one kept.
// A text without the separator comes back unchanged; with 0 decimals the
// result ends with the separator.
std::string TruncateDecimals(const std::string& number, int decimals, char decimalSeparator);
// The same with the user's decimal separator.
std::string TruncateDecimals(const std::string& number, int decimals);

// The class library's general float format: rounded to 15 significant
// digits, trailing zeros dropped, fixed notation for 1e-5 <= |x| < 1e15,
// otherwise scientific with no "+" and no leading exponent zeros ("1E-6",
// "1.5E20").
std::string FloatToText(double value, char decimalSeparator = '.');

// The same 15 significant digits always in fixed notation, so that cutting
// decimals never tears an exponent apart: 1.2345E-6 gives "0.0000012345",
// 1.5E20 "150000000000000000000". Not-a-number and infinities give "".
std::string FixedFloatText(double value, char decimalSeparator = '.');

} // namespace textfile

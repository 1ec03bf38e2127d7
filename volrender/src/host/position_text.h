// The numbers of the position editor and the Render Options dialog as text:
// what an edit's text reads as and how a value is written back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace volrender {

// The decimal floating-point number at the start of the text (after blanks,
// with an optional sign and exponent); 0 when the text starts with no
// number. Hexadecimal, infinities and NaN are no numbers here, and a value
// beyond the double range is none either.
double ReadDecimalPrefix(const std::string& text);
// The same, none when the text starts with no number.
std::optional<double> ReadDecimal(const std::string& text);
// The integer at the start of the text, none when it starts with no number
// or the number does not fit an int32.
std::optional<std::int32_t> ReadInteger(const std::string& text);

// An angle in degrees brought into [-180, 180] by whole turns, as repeated
// subtraction (while above 180) or addition (while below -180) of 360 would.
double WrapDegrees(double degrees);

// General format with at most 15 significant digits and no trailing zeros
// ("%.15g"): 10, 12.5, -179.
std::string FormatGeneral(double value);
// printf with one double, into a std::string.
std::string FormatNumber(const char* format, double value);

} // namespace volrender

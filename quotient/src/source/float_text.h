// Numbers as the dialogs and the macro line write and read them: general
// format with up to 15 significant digits, no trailing zeros, the locale's
// decimal separator; fixed notation from 0.00001 up to 15 digits before the
// separator, else a mantissa, "E" and the exponent ("1.5E20", "1E-6").
#pragma once

#include <optional>
#include <string>

namespace quotient {

std::string FloatToStr(double value);
// The whole text as a number in the same notation; nothing for other text.
std::optional<double> StrToFloat(const std::string& text);

} // namespace quotient

// Cutting a number's text to a count of decimals.
#pragma once

#include <string>

namespace slidebank {

// The text up to its first decimal separator and at most `decimals` digits
// after it; digits beyond are dropped, never rounded into the last one kept.
// A text without the separator comes back unchanged; with 0 decimals the
// result ends with the separator.
std::string TruncateDecimals(const std::string& number, int decimals, char decimalSeparator);
// The same with the user's decimal separator.
std::string TruncateDecimals(const std::string& number, int decimals);

} // namespace slidebank

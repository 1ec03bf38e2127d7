// Fixed-decimal number text as the class library's pattern "0.00" writes it
// (bin centres, the bin width): the value is first taken to 15 significant
// digits, then rounded half away from zero to the given number of decimals.
#pragma once

#include <string>

namespace slidebank {

// FormatFixed(0.125, 2) == "0.13", FormatFixed(0.145, 2) == "0.15",
// FormatFixed(-0.001, 2) == "0.00", FormatFixed(2, 2, ',') == "2,00".
std::string FormatFixed(double value, int decimals, char decimalSeparator = '.');

} // namespace slidebank

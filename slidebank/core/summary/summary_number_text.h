// Numbers of the summary table as texts: fixed notation (never an exponent,
// which cutting decimals would tear apart), 15 significant digits, trailing
// zeros dropped, then cut (not rounded) after the chosen decimal places.
#pragma once

#include <string>

namespace slidebank {

// 1.2345E-6 gives "0.0000012345", 1.5E20 "150000000000000000000", 4 "4".
// Not-a-number and infinities give "".
std::string FixedFloatText(double value, char decimalSeparator = '.');

// FixedFloatText cut after `decimals` digits: 1.23789 at 2 gives "1.23".
std::string SummaryNumberText(double value, int decimals, char decimalSeparator = '.');

} // namespace slidebank

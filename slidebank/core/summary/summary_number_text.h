// Numbers of the summary table as texts: fixed notation (never an exponent,
// which cutting decimals would tear apart), 15 significant digits, trailing
// zeros dropped, then cut (not rounded) after the chosen decimal places.
#pragma once

#include <string>

namespace slidebank {

// textfile::FixedFloatText cut after `decimals` digits: 1.23789 at 2 gives "1.23".
std::string SummaryNumberText(double value, int decimals, char decimalSeparator = '.');

} // namespace slidebank

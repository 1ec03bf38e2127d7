// Numbers as the histogram controls show them: a fixed number of decimals
// chosen by the magnitude, or scientific notation for very large and very
// small values.
#pragma once

#include <string>

namespace tonescale {

std::string HistogramNumberText(double value);

} // namespace tonescale

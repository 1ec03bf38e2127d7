/*
 * Formats the magnitude and puts the sign in front: 12345.678 has exponent 4, so 6 - 4 = 2
 * decimals give 12345.68.
 */
#include "number_text.h"

#include <cmath>
#include <cstdio>

namespace tonescale {

std::string HistogramNumberText(double value) {
    const double magnitude = std::fabs(value);
    // Zero has no logarithm, so tiny magnitudes count as exponent 0 and print as 0.000000.
    const int e =
        magnitude < 1.1754944e-38 ? 0 : static_cast<int>(std::trunc(std::log10(magnitude)));
    char text[64];
    if (e >= -3 && e <= 5)
        std::snprintf(text, sizeof text, "%.*f", 6 - (e > 0 ? e : 0), magnitude);
    else
        std::snprintf(text, sizeof text, "%.3E", magnitude);
    std::string out = value < 0 ? "-" : "";
    out.append(text);
    return out;
}

} // namespace tonescale

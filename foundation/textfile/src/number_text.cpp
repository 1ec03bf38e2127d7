/*
 * Cuts a number's text after a given count of decimals, working on characters alone, so nothing is
 * rounded.
 */
#include "textfile/number_text.h"

#include "textfile/format_settings.h"

#include <algorithm>

namespace textfile {

std::string TruncateDecimals(const std::string& number, int decimals, char decimalSeparator) {
    auto pos = number.find(decimalSeparator);
    if (pos == std::string::npos)
        return number;
    // The separator itself is kept, and a negative count acts as 0: "2.999" with 0 keeps two
    // characters, "2.".
    std::size_t keep = pos + 1 + std::size_t(std::max(decimals, 0));
    return number.substr(0, std::min(keep, number.size()));
}

std::string TruncateDecimals(const std::string& number, int decimals) {
    return TruncateDecimals(number, decimals, CurrentFormatSettings().decimalSeparator);
}

} // namespace textfile

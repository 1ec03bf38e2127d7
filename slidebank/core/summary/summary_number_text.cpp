/*
 * Formats the value first and then cuts the text, giving both steps the same decimal separator.
 */
#include "core/summary/summary_number_text.h"

#include "textfile/number_text.h"

namespace slidebank {

std::string SummaryNumberText(double value, int decimals, char decimalSeparator) {
    return textfile::TruncateDecimals(textfile::FixedFloatText(value, decimalSeparator), decimals,
                                      decimalSeparator);
}

} // namespace slidebank

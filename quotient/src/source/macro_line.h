// The macro line that records a ratio source, ending in "\r\n":
//   NDR_RatioSource(Diadic, <numerator>, <denominator>)
//   NDR_RatioSource(ND, <numerator>, <dimension>, <position>, <position>)
//   NDR_RatioSource(Self, <numerator>, <dimension>, <first>, <last>)
// and the empty text for any other mode. The names are the edit texts as
// they stand; the line is at most `limit` bytes, so names are cut (never
// inside a UTF-8 character) until the rest of the line fits.
#pragma once

#include "source/ratio_source.h"

#include <cstddef>
#include <string>

namespace quotient {

std::string BuildRatioMacro(const RatioSourceState& state, const std::string& numeratorText,
                            const std::string& denominatorText, std::size_t limit);

} // namespace quotient

// Formatting one number through a caller's pattern without handing the
// pattern to printf.
#pragma once

#include <optional>
#include <string>

namespace regionkit {

inline constexpr std::size_t kMaximumFormatted = 255;

// The pattern's literal text with "%%" as "%" and its one floating-point
// conversion (flags "-+ #0", width, precision, an optional "l", then one of
// e f g E F G) applied to `value`, cut at 255 characters; nothing for any
// other pattern (no conversion, two, another conversion, "*" sizes).
std::optional<std::string> FormatNumber(double value, const char* pattern);

} // namespace regionkit

// The text form of the numeric acquisition parameters: integers as "%d",
// doubles as "%f" (six decimals), read back as the C library's scanf reads
// them. Both directions are independent of the process's locale, so a host
// that switched to a locale with a decimal comma still writes and reads
// "1.500000".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace acqmeta {

std::string formatInt(std::int32_t value);
std::string formatDouble(double value);

// Leading blanks, an optional sign and at least one digit; what follows the
// number is ignored. Digits beyond 32 bits wrap, as the 32-bit scanf did.
std::optional<std::int32_t> parseInt(std::string_view text);

// Leading blanks, an optional sign, digits with an optional decimal point
// (at least one digit) and an optional exponent; what follows is ignored.
// Only decimal text counts: no hexadecimal, infinity or NaN words.
std::optional<double> parseDouble(std::string_view text);

} // namespace acqmeta

// Text to number for VariantChangeType, in the C locale: optional blanks, a
// sign, digits with an optional "." fraction and an optional exponent,
// optional blanks. Nothing else (no thousands separators, no hexadecimal, no
// "inf" or "nan").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace comlite {

struct ParsedNumber {
    double real = 0; // the value, rounded to double
    bool negative = false;
    // True when the text is an integer whose magnitude fits 64 bits; then
    // `magnitude` holds it exactly.
    bool exact = false;
    std::uint64_t magnitude = 0;
};

std::optional<ParsedNumber> ParseNumber(std::string_view text);

} // namespace comlite

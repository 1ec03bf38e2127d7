// Numbers typed into the views' fields, read as the class library reads
// them: blanks around the text ignored, the user's decimal separator, an
// optional sign and exponent; anything else is no number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace slidebank {

std::optional<double> ParseFloatText(std::string_view text, char decimalSeparator = '.');

std::optional<std::int32_t> ParseIntegerText(std::string_view text);

} // namespace slidebank

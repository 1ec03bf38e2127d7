// DATE values (days since 1899-12-30, the fraction the time of day) as text
// in the C locale: "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", or "HH:MM:SS" for a
// time on day 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace comlite {

// Days of the years 100 through 9999.
inline constexpr double kMinDate = -657434.0;
inline constexpr double kMaxDate = 2958466.0; // exclusive

std::string FormatDate(double date);
// Accepts the forms above, and "HH:MM" without seconds.
std::optional<double> ParseDate(std::string_view text);

} // namespace comlite

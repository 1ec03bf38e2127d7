// The value texts of the region file: point lists ("x,y;x,y;"), font style
// letters, and numbers written with "." and read with "." or ",".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"
#include "plotpane/OverlayTypes.h"

namespace plotpane {

inline constexpr const char* kRegionSection = "Region List 4.0";

std::string FormatRegionPoints(const std::vector<POINT>& points);

// The points of a point list in the order the reader takes them: the text
// before the first ";" and then each further text while another ";"
// follows, at most `limit` in all. nullopt as soon as one is not a pair
// of decimal integers split at its first ",".
std::optional<std::vector<POINT>> ParseRegionPoints(std::string_view text, std::size_t limit);

// A whole decimal integer (an optional sign and digits, nothing else).
std::optional<int> ParseDecimal(std::string_view text);
// A number written with either decimal separator.
std::optional<double> ParseDecimalFloat(std::string_view text);
// General format with 15 significant digits and "." as separator.
std::string FormatRegionFloat(double value);

// The height a font takes when its point size is set (negative: the
// character height at 96 pixels per inch).
int HeightForSize(int size);

// Four letters "Y" or "N": bold, italic, underline, strike-out.
std::string FontStyleLetters(const OverlayFontRecord& font);
void ApplyFontStyle(std::string_view letters, OverlayFontRecord& font);

} // namespace plotpane

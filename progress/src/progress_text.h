// The rules of a box's texts and bar, and its one setting (Qt-free).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

namespace progress {

// Captions and message lines hold at most this many characters.
inline constexpr std::size_t kTextLimit = 63;

// The formatted text, cut to kTextLimit characters; empty for a null format.
std::string FormatBounded(const char* format, va_list arguments)
    __attribute__((format(printf, 1, 0)));
// The text cut to kTextLimit characters; empty for null.
std::string CutText(const char* text);
// The percentage shown for a requested one: below 0 is 0, above 100 is 100.
std::int32_t ClampPercent(std::int32_t percent);

// "Display Image" of section "Processing" in "zq.ini": true when the value
// (default "TRUE") starts with an upper-case "T".
bool ReadDisplayImage();
void WriteDisplayImage(bool on);

} // namespace progress

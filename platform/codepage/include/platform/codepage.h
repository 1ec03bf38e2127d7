// Windows-1252 ("ANSI") text as stored in files, and the UTF-8 used inside
// the program.
#pragma once

#include "platform/platform_export.h"

#include <string>
#include <string_view>

namespace TARVINE_PLATFORM_EXPORT platform {

// Every byte maps to one character; the five bytes Windows-1252 leaves
// undefined map to the C1 control of the same value, so any byte sequence
// survives a round trip through Utf8ToCp1252.
std::string Cp1252ToUtf8(std::string_view bytes);

// Characters Windows-1252 cannot hold, and malformed UTF-8 sequences, become
// `replacement`.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');

// True when the text is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

} // namespace platform

// The ASCII LUT file: the line "ASCII LUT File" and 256 lines of entry
// index, red, green and blue, tab-separated with three digits each. The text
// is built and read here; the file lies on disk in the platform's text mode.
#pragma once

#include <string>
#include <string_view>

#include "palettefile/palettefile.h"

namespace palettefile {

// The file's text with LF line ends, as a text-mode write takes it.
std::string formatAsciiLut(const LUT_RGB& lut);

// Reads the three words and then 256 groups of four numbers into the
// entries in file order; false when a word differs or a group is missing,
// with the entries before it already filled.
bool parseAsciiLut(std::string_view text, LUT_RGB& lut);

bool writeAsciiLutFile(const char* path, const LUT_RGB& lut);
bool readAsciiLutFile(const char* path, LUT_RGB& lut);

} // namespace palettefile

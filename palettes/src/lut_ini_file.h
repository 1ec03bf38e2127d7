// The LUT INI file: section "Description" with "ASCII LUT File" = "TRUE",
// and section "Red Green Blue" with keys "000" to "255", each value three
// levels "RRR GGG BBB". Read and written through the platform's ini files,
// whose section and key names match without case.
#pragma once

#include <string>

#include "imagestore/images.h"

namespace palettes {

enum class LutReadError { None, CannotOpen, MissingSection, NotALutFile, BadNumber };

struct LutReadResult {
    MM_LUT lut{};
    LutReadError error = LutReadError::None;
    bool ok() const { return error == LutReadError::None; }
};

// A key that is missing gives a black entry; a field (characters 1-3, 5-7,
// 9-11 of the value) that is not a decimal number fails the read.
LutReadResult readLutIniFile(const std::string& path);

// Creates the file's folder when needed, keeps every other key and
// section of an existing file; false when the folder or the file cannot be
// written.
bool writeLutIniFile(const std::string& path, const MM_LUT& lut);

} // namespace palettes

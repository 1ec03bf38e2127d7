// LUT names and where their files lie: a LUT's file is the folder text, the
// name and ".lut" joined with nothing between, so the folder text ends with
// a path separator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace palettes {

// The file name part of the text without its extension.
std::string nameFromPath(std::string_view text);

// False for a name that cannot be a LUT file of its own: empty, "." or ".."
// (with its folder part dropped), or holding a path separator.
bool isUsableName(std::string_view name);

std::string lutFilePath(std::string_view folder, std::string_view name);

// The nine built-in names, then one name per "*.lut" file that the folder
// text names, sorted. No folder text lists the built-ins alone; a missing
// folder lists nothing more.
std::vector<std::string> listLutNames(std::string_view folder);

} // namespace palettes

// The library's one piece of state, the LUT folder text, and the tables
// looked up by name.
#pragma once

#include <string>
#include <vector>

#include "imagestore/images.h"

namespace palettes {

void setLutFolder(std::string folder);
std::string lutFolder();

// The built-in of that name, else the name's LUT file when it reads, else
// "Grey".
MM_LUT lutByName(const std::string& name);

// The built-in names, then the folder's LUT names.
std::vector<std::string> lutNames();

} // namespace palettes

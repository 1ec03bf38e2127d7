// The texts that describe an image: the data list lines and the type text
// (Qt-free).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagestore/images.h"

namespace imagelists {

// "8 bit image" and the like for a pixel type; empty for types without one.
std::string TypeText(std::int32_t type);
// The data list of an image: name, type, intensity, then one line per
// dimension of size 2 or more.
std::vector<std::string> DataListLines(MM_IMAGE_HANDLE image);
// printf into a string, bounded by the buffer.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace imagelists

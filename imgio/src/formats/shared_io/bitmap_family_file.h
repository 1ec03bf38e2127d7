// Whole files and the image-making steps shared by the bitmap, Targa and
// GB200 readers.
#pragma once

#include "file_progress.h"
#include "imagestore/imagestore.h"
#include "owned_image.h"
#include "progress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace imgio {

// Whether the path names a regular file (not a folder or a device).
bool bitmapFamilyIsFile(const std::string& path);

// The bytes of a regular file; nothing when it cannot be opened or read.
std::optional<std::vector<uint8_t>> bitmapFamilyReadFile(const std::string& path);

} // namespace imgio

// The open road behind the exported reads: the read dispatcher and the
// already-in-memory refusal.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>
#include <string>

struct FM_FILE_RECORD;

namespace imgio {

// The record's path: FileName up to its terminator or its 256 bytes.
std::string recordPath(const FM_FILE_RECORD& record);

// Whether an image of the store is named exactly (case-sensitive) after
// the path.
bool pathNamesStoredImage(const std::string& path);

// Clears the last error, refuses a path already naming a stored image
// (code 0, text set) and otherwise runs ReadImageByType.
MM_IMAGE_HANDLE ReadImageIfNotLoaded(const std::string& path, uint8_t openExt);

} // namespace imgio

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

// Identifies the file and runs the whole-file reader of its type; code 4
// (when no error is set yet) for a type without one. openExt is the type
// the open dialog chose (the byte after a record's path), 0 when none.
MM_IMAGE_HANDLE ReadImageByType(const std::string& path, uint8_t openExt);

// Clears the last error, refuses a path already naming a stored image
// (code 0, text set) and otherwise runs ReadImageByType.
MM_IMAGE_HANDLE ReadImageIfNotLoaded(const std::string& path, uint8_t openExt);

} // namespace imgio

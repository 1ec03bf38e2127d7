// A file read by the whole-file reader of the type its identification
// gives: what the open road and the file series both read through.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>
#include <string>

namespace imgio {

// Records code 4 (when no error is set yet); 0.
MM_IMAGE_HANDLE refuseUnsupportedType();

// Identifies the file and runs the whole-file reader of its type; code 4
// (when no error is set yet) for a type without one. openExt is the type
// the open dialog chose (the byte after a record's path), 0 when none.
MM_IMAGE_HANDLE ReadImageByType(const std::string& path, uint8_t openExt);

} // namespace imgio

// ReadPICFile: the open road's PIC reader (signed sizes, every plane along
// dimension 2 "z", calibration from the "AXIS_" notes).
#pragma once

#include "imagestore/imagestore.h"

namespace imgio {

// The new image, or 0 when the file cannot be read as PIC; no last error.
MM_IMAGE_HANDLE ReadPICFile(const char* path);

} // namespace imgio

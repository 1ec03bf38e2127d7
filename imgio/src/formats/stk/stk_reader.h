// The reader of MetaMorph STK files, as the open road's dispatch table
// calls it: the path in, a new image's handle or 0 out.
#pragma once

#include "imagestore/imagestore.h"

namespace imgio {

// A MetaMorph stack into a three-dimensional image (x, y, "Z" or "Time");
// 0 after a message box (or with the TIFF engine's code when the file
// cannot be opened as TIFF).
MM_IMAGE_HANDLE ReadSTK(const char* path);

} // namespace imgio

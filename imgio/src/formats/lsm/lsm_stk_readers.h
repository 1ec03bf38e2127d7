// The readers of Zeiss LSM and MetaMorph STK files, as the open road's
// dispatch table calls them: the path in, a new image's handle or 0 out.
#pragma once

#include "imagestore/imagestore.h"

namespace imgio {

// A Zeiss LSM file into a five-dimensional image (x, y, "Wavelength", "z",
// "Time"); 0 with code 0xB02 recorded on failure.
MM_IMAGE_HANDLE ReadLSM(const char* path);

// A MetaMorph stack into a three-dimensional image (x, y, "Z" or "Time");
// 0 after a message box (or with the TIFF engine's code when the file
// cannot be opened as TIFF).
MM_IMAGE_HANDLE ReadSTK(const char* path);

} // namespace imgio

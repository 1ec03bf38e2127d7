// The reader of Zeiss LSM files, as the open road's dispatch table calls
// it: the path in, a new image's handle or 0 out.
#pragma once

#include "imagestore/imagestore.h"

namespace imgio {

// A Zeiss LSM file into a five-dimensional image (x, y, "Wavelength", "z",
// "Time"); 0 with code 0xB02 recorded on failure.
MM_IMAGE_HANDLE ReadLSM(const char* path);

} // namespace imgio

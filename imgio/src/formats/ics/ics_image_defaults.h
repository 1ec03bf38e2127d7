// The header defaults every image read from an ICS pair starts from; the
// LSM reader and the JPEG reader give their images the same.
#pragma once

#include "imagestore/imagestore.h"

namespace imgio {

// The store's default header, a grey-ramp LUT (entry i = i, i, i), grey
// origin 0 and grey resolution 1.
void SetIcsImageDefaults(MM_IMAGE_HANDLE image);

} // namespace imgio

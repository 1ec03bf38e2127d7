// The TIFF readers into images and their restoring steps. The C entries
// (ReadTIF, ReadTIFSlice, ReadTIFSliceData) are in imgio.h.
#pragma once

#include "tiff_image_layout.h"

#include "imagestore/imagestore.h"

namespace imgio {

// Calibration, map values and the grey axis from a 1456-byte header record.
void ApplyMMHeader(MM_IMAGE_HANDLE image, const uint8_t* header);
// The directory's MMExtra into the reader's copy: 0 (also when absent).
int LoadMMExtra(const TifHandle& h);
// The copy's channel map records into the image's channels: 0 applied, 1 not.
int ApplyMMExtra(MM_IMAGE_HANDLE image);
void FreeMMExtraCopy();
// The directory's ColorMap as the LUT of the channel at the position: 0
// done, 1 without a ColorMap.
int ApplyColorMap(const TifHandle& h, MM_IMAGE_HANDLE image, MM_VECTOR position);

// The 36-bit colour reader; takes over the handle (closes it on every path).
MM_IMAGE_HANDLE ReadTIF36Bit(TifHandle* h, bool ownsProgress);

// Whether a later directory's rows have the first one's shape, so they can
// be converted with its layout.
bool sameRowShape(const TifDirectory& first, const TifDirectory& later);

} // namespace imgio

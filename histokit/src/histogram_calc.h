// Filling a histogram record from the planes of an image region.
#pragma once

#include "histokit/histokit.h"

namespace histokit {

// Counts every plane of the region (entries 2..9; each plane whole) into a
// new block of the record; 1 when complete, 0 on failure with the record
// in the state the failure leaves (see the exports).
int CalculateHistogram(MM_IMAGE_HANDLE image, const MM_NDROI& region, HC_HistoData& record);

// Sets MinimumCount and MaximumCount from all N bins; a record without a
// usable block is left alone.
void CalculateMinMax(HC_HistoData& record);

} // namespace histokit

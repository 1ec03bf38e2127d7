// Turns the ended objects of a scanned plane into cells appended to the
// host's cell list, and folds the plane's running summaries into the
// host's aggregate list.
#pragma once

#include "plane_scan.h"

namespace cellmetrics {

// Appends one cell per ended object, newest first, numbered after the
// cells already in the list.
void AppendCells(PSA_CELL* head, const TPSA& scan, MM_IMAGE_HANDLE image, const MM_VECTOR& plane);
// Creates the eleven aggregates in an empty list, or updates those of the
// list whose name and type agree.
void FoldAggregates(PSA_AGGREGATE* head, const TPSA& scan);

} // namespace cellmetrics

// Looking measures up in a cell: the typed measures that make the columns of
// the files and the measure of a given type.
#pragma once

#include "cellmetrics/cellmetrics.h"

#include <vector>

namespace cellmetrics {

// The types of the cell's measure records whose type is not 0, in list order.
std::vector<int32_t> TypedMeasures(const PSA_CELL* cell);
// The cell's first measure record of `type`, or null.
const PSA_MEASURE* FindMeasure(const PSA_CELL* cell, int32_t type);

} // namespace cellmetrics

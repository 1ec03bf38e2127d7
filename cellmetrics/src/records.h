// Making and releasing the records handed to the host. Records, their
// texts and their arrays are made here and released only here.
#pragma once

#include "cellmetrics/cellmetrics.h"

#include <string>

namespace cellmetrics {

char* CopyText(const std::string& text);
void FreeText(char* text);

PSA_MEASURE* NewMeasure(int32_t type, double value);
// A cell with no texts and no measures.
PSA_CELL* NewCell();
// Releases the cell's measures, its three texts and the cell.
void FreeCell(PSA_CELL* cell);

PSA_AGGREGATE* NewAggregate();
// Releases the bin arrays, the unit text and the aggregate (not its name).
void FreeAggregate(PSA_AGGREGATE* aggregate);

} // namespace cellmetrics

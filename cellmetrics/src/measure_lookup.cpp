/*
 * Walks the linked measure records of one cell, either to gather their types or to find one of
 * them.
 */
#include "measure_lookup.h"

namespace cellmetrics {

std::vector<int32_t> TypedMeasures(const PSA_CELL* cell) {
    std::vector<int32_t> types;
    if (cell == nullptr)
        return types;
    for (const PSA_MEASURE* m = cell->CellMeasures; m != nullptr; m = m->MeasureNext) {
        if (m->MeasureType != PSA_MEASURE_NONE)
            types.push_back(m->MeasureType);
    }
    return types;
}

// The cell must not be null, unlike in TypedMeasures; with duplicate types the earliest record
// wins.
const PSA_MEASURE* FindMeasure(const PSA_CELL* cell, int32_t type) {
    for (const PSA_MEASURE* m = cell->CellMeasures; m != nullptr; m = m->MeasureNext) {
        if (m->MeasureType == type)
            return m;
    }
    return nullptr;
}

} // namespace cellmetrics

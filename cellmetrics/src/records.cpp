#include "records.h"

#include "measure_names.h"

#include <cstring>

namespace cellmetrics {

char* CopyText(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void FreeText(char* text) {
    delete[] text;
}

PSA_MEASURE* NewMeasure(int32_t type, double value) {
    return new PSA_MEASURE{MeasureName(type), type, value, nullptr};
}

PSA_CELL* NewCell() {
    return new PSA_CELL{};
}

void FreeCell(PSA_CELL* cell) {
    PSA_MEASURE* measure = cell->CellMeasures;
    while (measure != nullptr) {
        PSA_MEASURE* next = measure->MeasureNext;
        delete measure;
        measure = next;
    }
    FreeText(cell->CellImageName);
    FreeText(cell->CellXUnits);
    FreeText(cell->CellGreyUnits);
    delete cell;
}

PSA_AGGREGATE* NewAggregate() {
    return new PSA_AGGREGATE{};
}

void FreeAggregate(PSA_AGGREGATE* aggregate) {
    delete[] aggregate->AggBinCounts;
    delete[] aggregate->AggBinEdges;
    FreeText(aggregate->AggUnits);
    delete aggregate;
}

} // namespace cellmetrics

// The cell measures file reader on arbitrary files: it must return one of
// its codes, keep only whole cells and leave a list that releases cleanly.
#include "cellmetrics/cellmetrics.h"

#include "testsupport/fuzz_memfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::FuzzMemFile file(data, size);
    PSA_CELL head{};
    const int32_t result = PSA_ReadCellMeasures(file.path().c_str(), &head);
    if (result != 0 && result != PSA_ERR_MAGIC && result != PSA_ERR_READ)
        std::abort();
    for (const PSA_CELL* cell = head.CellNext; cell != nullptr; cell = cell->CellNext) {
        if (cell->CellImageName == nullptr || std::strlen(cell->CellImageName) > 255 ||
            cell->CellXUnits == nullptr || cell->CellGreyUnits == nullptr)
            std::abort();
        for (const PSA_MEASURE* m = cell->CellMeasures; m != nullptr; m = m->MeasureNext) {
            if (m->MeasureType < 0 || m->MeasureType >= PSA_MEASURE_TYPES ||
                m->MeasureName == nullptr)
                std::abort();
        }
    }
    if (PSA_FreeCellMeasures(&head) != 0)
        std::abort();
    return 0;
}

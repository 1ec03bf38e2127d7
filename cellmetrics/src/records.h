// Making and releasing the records handed to the host. Records, their
// texts and their arrays are made here and released only here.
//
// A cell is made alone (with measures and texts of their own, released one
// by one) or as one of a batch: the cells of a measured plane, their
// measures and their texts lie in one block, released with its last cell.
// Each cell carries, just before it, the block it belongs to (none for a
// cell made alone), so that FreeCell tells the two apart.
#pragma once

#include "cellmetrics/cellmetrics.h"

#include <cstddef>
#include <string>

namespace cellmetrics {

char* CopyText(const std::string& text);
void FreeText(char* text);

PSA_MEASURE* NewMeasure(int32_t type, double value);
// A cell with no texts and no measures.
PSA_CELL* NewCell();
// Releases the cell's measures, its three texts and the cell; a cell of a
// batch releases the batch's block with the last of its cells.
void FreeCell(PSA_CELL* cell);

struct BatchHead;

// `count` cells in one block, each with its own copies of the three texts
// and `measures` chained measures of types 1..measures (values 0). The
// cells are not chained; the block is released with the batch unless
// release() handed the cells out.
class CellBatch {
public:
    CellBatch(std::size_t count, int32_t measures, const std::string& imageName,
              const std::string& xUnits, const std::string& greyUnits);
    ~CellBatch();
    CellBatch(const CellBatch&) = delete;
    CellBatch& operator=(const CellBatch&) = delete;

    PSA_CELL* cell(std::size_t index) const;
    // From here on the block goes with its last cell (FreeCell).
    void release();

private:
    BatchHead* block_ = nullptr;
    std::size_t count_ = 0;
};

PSA_AGGREGATE* NewAggregate();
// Releases the bin arrays, the unit text and the aggregate (not its name).
void FreeAggregate(PSA_AGGREGATE* aggregate);

} // namespace cellmetrics

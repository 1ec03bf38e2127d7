// The cell table: one tab-separated row per cell for spreadsheets, every
// field followed by a tab and every line by a single line feed.
#include "cellmetrics/cellmetrics.h"

#include "measure_lookup.h"
#include "measure_names.h"
#include "stdio_file.h"

#include <cstdio>
#include <vector>

namespace cellmetrics {
namespace {

// The order is that of the fields WriteCellTableRow prints, so a column added, dropped or moved
// here needs the same change there. The measure columns follow these fourteen.
const char* const kCellTableFixedColumns[] = {"Cell No.",
                                              "Image Name",
                                              "Image Plane Co-ord 1",
                                              "Image Plane Co-ord 2",
                                              "Image Plane Co-ord 3",
                                              "Image Plane Co-ord 4",
                                              "Image Plane Co-ord 5",
                                              "Image Plane Co-ord 6",
                                              "Image Plane Co-ord 7",
                                              "Image Plane Co-ord 8",
                                              "Top Left X",
                                              "Top Left Y",
                                              "Bottom Right X",
                                              "Bottom Right Y"};

// Positions are printed as the signed 32-bit numbers the host stores.
long CellTableSignedPosition(uint32_t position) {
    // The cast keeps the bits: a stored 4294967295 is printed as -1.
    return static_cast<int32_t>(position);
}

// Returns false once a write fails; each later print is then skipped, so a failed row stays
// incomplete.
bool WriteCellTableRow(std::FILE* file, const PSA_CELL& cell, const std::vector<int32_t>& columns) {
    bool ok = std::fprintf(file, "%ld\t%s\t", long{cell.CellNumber},
                           cell.CellImageName != nullptr ? cell.CellImageName : "") >= 0;
    // Positions 2 to 9 fill the columns Co-ord 1 to 8, so Position[2] stands under Co-ord 1.
    // Positions 0 and 1 are the corner's x and y and come after them.
    for (int d = 2; d < 10; ++d)
        ok = ok && std::fprintf(file, "%ld\t",
                                CellTableSignedPosition(cell.CellTopLeft.Position[d])) >= 0;
    ok = ok && std::fprintf(file, "%ld\t%ld\t%ld\t%ld\t",
                            CellTableSignedPosition(cell.CellTopLeft.Position[0]),
                            CellTableSignedPosition(cell.CellTopLeft.Position[1]),
                            CellTableSignedPosition(cell.CellBottomRight.Position[0]),
                            CellTableSignedPosition(cell.CellBottomRight.Position[1])) >= 0;
    for (int32_t type : columns) {
        // Measures are matched by type and not by place, so a cell whose records are ordered
        // differently still fills the right columns. A type the cell lacks prints 0.0, which keeps
        // the row as wide as the header; a value of 12.5 prints as 1.250000e+01.
        const PSA_MEASURE* measure = FindMeasure(&cell, type);
        ok = ok && (measure != nullptr ? std::fprintf(file, "%le\t", measure->MeasureValue)
                                       : std::fputs("0.0\t", file)) >= 0;
    }
    return ok && std::fputc('\n', file) != EOF;
}

int32_t WriteCellTable(PSA_CELL* cells, const char* fileName) {
    // The caller's record is only the list head; the cells begin at its CellNext. An empty list
    // returns before the file is opened, so no file is created or overwritten for it.
    const PSA_CELL* first = cells != nullptr ? cells->CellNext : nullptr;
    if (first == nullptr)
        return PSA_ERR_FREE_CELLS;
    StdioFile file = OpenStdio(fileName, "wb");
    if (!file)
        return PSA_ERR_OPEN_WRITE;
    // The first cell alone decides the measure columns. A type found only in later cells gets no
    // column.
    const std::vector<int32_t> columns = TypedMeasures(first);
    bool ok = true;
    for (const char* column : kCellTableFixedColumns)
        ok = ok && std::fprintf(file.get(), "%s\t", column) >= 0;
    for (int32_t type : columns)
        ok = ok && std::fprintf(file.get(), "%s\t", MeasureName(type)) >= 0;
    ok = ok && std::fputc('\n', file.get()) != EOF;
    for (const PSA_CELL* cell = first; ok && cell != nullptr; cell = cell->CellNext)
        ok = WriteCellTableRow(file.get(), *cell, columns);
    // The file is closed outside the && chain, so this also happens after a failed write, and a
    // failing close makes the whole call fail.
    const bool closed = CloseChecked(file);
    return ok && closed ? 0 : PSA_ERR_WRITE;
}

} // namespace
} // namespace cellmetrics

extern "C" CELLMETRICS_API int32_t PSA_WriteOutputFile(PSA_CELL* cells, const char* FileName) {
    // Exceptions, such as a failed allocation of the column list, must not cross the C interface
    // and become an error code here.
    try {
        return cellmetrics::WriteCellTable(cells, FileName);
    } catch (...) {
        return PSA_ERR_WRITE;
    }
}

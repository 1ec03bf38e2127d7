// The cell measures file: the cell list written as fixed-size entries and
// read back, appended to a list.
#include "cellmetrics/cellmetrics.h"

#include "cell_file_layout.h"
#include "measure_lookup.h"
#include "records.h"
#include "stdio_file.h"

#include <cstdio>
#include <memory>

namespace cellmetrics {
namespace {

// Lets a cell that is only partly read be released together with the measures and texts already
// attached to it.
struct ReadCellDeleter {
    void operator()(PSA_CELL* cell) const { FreeCell(cell); }
};
using OwnedCell = std::unique_ptr<PSA_CELL, ReadCellDeleter>;

bool WriteCellFileBytes(std::FILE* file, const unsigned char* bytes, std::size_t size) {
    return std::fwrite(bytes, 1, size, file) == size;
}

// An entry is the cell record, the name field and exactly `measures` measure records. With 11
// measures that is 148 + 256 + 11 x 24 = 668 bytes. Entries carry no length of their own, so each
// must have this size for the reader to find the next one.
bool WriteCellEntry(std::FILE* file, const PSA_CELL& cell, uint32_t measures) {
    const FileCellBytes record = PackCell(cell);
    const FileNameBytes name = PackName(cell.CellImageName);
    if (!WriteCellFileBytes(file, record.data(), record.size()) ||
        !WriteCellFileBytes(file, name.data(), name.size()))
        return false;
    const PSA_MEASURE* measure = cell.CellMeasures;
    // A cell with fewer measures is padded with placeholders, and any beyond the count are not
    // written.
    for (uint32_t i = 0; i < measures; ++i) {
        const FileMeasureBytes bytes =
            measure != nullptr ? PackMeasure(measure->MeasureType, measure->MeasureValue)
                               : PackMeasure(PSA_MEASURE_NONE, 0.0);
        if (!WriteCellFileBytes(file, bytes.data(), bytes.size()))
            return false;
        if (measure != nullptr)
            measure = measure->MeasureNext;
    }
    return true;
}

// The measure count in the header is taken from the first cell and applies to all entries. A null
// or empty list still produces a file, holding only the 8-byte header.
int32_t WriteCellFile(PSA_CELL* cells, const char* fileName) {
    StdioFile file = OpenStdio(fileName, "wb");
    if (!file)
        return PSA_ERR_OPEN_WRITE;
    const PSA_CELL* first = cells != nullptr ? cells->CellNext : nullptr;
    const auto measures = static_cast<uint32_t>(TypedMeasures(first).size());
    unsigned char header[8];
    PutLe32(header, PSA_VERSION);
    PutLe32(header + 4, measures);
    bool written = WriteCellFileBytes(file.get(), header, sizeof header);
    for (const PSA_CELL* cell = first; written && cell != nullptr; cell = cell->CellNext)
        written = WriteCellEntry(file.get(), *cell, measures);
    // Closed on its own line so that it happens after a failed write too. Buffered bytes may reach
    // the disk only now, so a failed close also counts as a write error.
    const bool closed = CloseChecked(file);
    return written && closed ? 0 : PSA_ERR_WRITE;
}

enum class EntryRead { Complete, EndOfFile, CutShort };

// Reads one whole cell entry into a new cell, or nothing.
EntryRead ReadCellEntry(std::FILE* file, uint32_t measures, OwnedCell& cell) {
    FileCellBytes record;
    const std::size_t got = std::fread(record.data(), 1, record.size(), file);
    // Ending exactly between two entries is the normal end of the file; ending anywhere inside one
    // means it was cut short.
    if (got == 0)
        return EntryRead::EndOfFile;
    if (got != record.size())
        return EntryRead::CutShort;
    FileNameBytes name;
    if (std::fread(name.data(), 1, name.size(), file) != name.size())
        return EntryRead::CutShort;
    cell.reset(NewCell());
    UnpackCell(record, *cell);
    cell->CellImageName = CopyText(UnpackName(name));
    cell->CellXUnits = CopyText({});
    cell->CellGreyUnits = CopyText({});
    // Pointing at the link to fill keeps the measures in file order and needs no special case for
    // the first one.
    PSA_MEASURE** link = &cell->CellMeasures;
    for (uint32_t i = 0; i < measures; ++i) {
        FileMeasureBytes bytes;
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            return EntryRead::CutShort;
        int32_t type = 0;
        double value = 0.0;
        UnpackMeasure(bytes, type, value);
        // A type this library does not know is kept as a filler.
        if (type < 0 || type >= PSA_MEASURE_TYPES)
            type = PSA_MEASURE_NONE;
        *link = NewMeasure(type, value);
        link = &(*link)->MeasureNext;
    }
    return EntryRead::Complete;
}

// Appends the cells behind those already in the list. Cells read completely before an error stay
// there, still owned by the caller, while the unfinished one is dropped.
int32_t ReadCellFile(const char* fileName, PSA_CELL* cells) {
    StdioFile file = OpenStdio(fileName, "rb");
    if (!file || cells == nullptr)
        return PSA_ERR_READ;
    unsigned char header[8];
    // The version is read and checked alone, so a foreign file is reported as PSA_ERR_MAGIC even
    // if it ends after four bytes.
    if (std::fread(header, 1, 4, file.get()) != 4)
        return PSA_ERR_READ;
    if (GetLe32(header) != PSA_VERSION)
        return PSA_ERR_MAGIC;
    if (std::fread(header + 4, 1, 4, file.get()) != 4)
        return PSA_ERR_READ;
    const uint32_t measures = GetLe32(header + 4);
    // Bounds the records that a damaged header could make the reader allocate for each cell.
    if (measures > PSA_FILE_MAX_MEASURES)
        return PSA_ERR_READ;
    PSA_CELL* last = cells;
    while (last->CellNext != nullptr)
        last = last->CellNext;
    for (;;) {
        OwnedCell cell;
        const EntryRead read = ReadCellEntry(file.get(), measures, cell);
        if (read == EntryRead::EndOfFile)
            return 0;
        if (read == EntryRead::CutShort)
            return PSA_ERR_READ;
        // Only a complete entry gets here; the list takes over ownership from `cell`.
        last->CellNext = cell.release();
        last = last->CellNext;
    }
}

} // namespace
} // namespace cellmetrics

extern "C" CELLMETRICS_API int32_t PSA_WriteCellMeasures(PSA_CELL* cells, const char* FileName) {
    try {
        return cellmetrics::WriteCellFile(cells, FileName);
    } catch (...) {
        return PSA_ERR_WRITE;
    }
}

extern "C" CELLMETRICS_API int32_t PSA_ReadCellMeasures(const char* FileName, PSA_CELL* cells) {
    try {
        return cellmetrics::ReadCellFile(FileName, cells);
    } catch (...) {
        return PSA_ERR_READ;
    }
}

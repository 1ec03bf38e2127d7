/*
 * Adapts a std::function to the plain function and context pointer taken by the row-band runner,
 * with the thread count chosen from width and rows.
 */
#include "row_split.h"

#include "display/plane_rows.h"
#include "rowbands/row_bands.h"

namespace plotpane {

namespace {

void RunWork(const void* context, std::uint32_t first, std::uint32_t end) {
    (*static_cast<const RowWork*>(context))(first, end);
}

} // namespace

RowSplit BandSplit(std::uint32_t width) {
    return [width](std::uint32_t rows, const RowWork& work) {
        rowbands::RunInBands(rows, display::BandThreadsFor(width, rows), RunWork, &work);
    };
}

} // namespace plotpane

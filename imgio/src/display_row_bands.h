// The rows of one plane in display bytes, converted on the lasting row-band
// pool when the plane is large enough for the threads to pay. Every row is
// written by one thread with the same kernel, so the bytes are those of a
// conversion on one thread.
#pragma once

#include "rowbands/row_bands.h"

#include <cstdint>

namespace imgio {

// Planes of this many pixels and more are split into bands of rows.
inline constexpr uint64_t kBandedDisplayPixels = uint64_t{1} << 20;

// The threads for a plane: `asked` when not 0; else the pool's and the
// caller's for a large plane, the caller's alone for a small one.
inline unsigned displayRowThreads(uint64_t pixels, unsigned asked) {
    if (asked != 0)
        return asked;
    return pixels >= kBandedDisplayPixels ? rowbands::AllBandThreads() : 1;
}

// Calls rows(first, end) for bands covering the rows [0, height) of a plane
// `width` pixels wide and returns when all are done; `rows` may run on
// several threads at once, for different bands, and must not throw.
template <class Rows>
void runDisplayRowBands(uint32_t width, uint32_t height, unsigned threads, const Rows& rows) {
    rowbands::RunInBands(
        height, displayRowThreads(uint64_t{width} * height, threads),
        [](const void* context, uint32_t first, uint32_t end) {
            (*static_cast<const Rows*>(context))(first, end);
        },
        &rows);
}

} // namespace imgio

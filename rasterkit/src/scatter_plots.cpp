/*
 * Counts how often two colour bytes occur together in a 24-bit plane, for one pair as an 8-bit DIB
 * or for all three pairs as grey images. Both functions turn away other image types first, share
 * the axis table and the colour ramp, and release what they made when a plane cannot be locked.
 * The DIB counts the whole plane and stops at 255, while the images count at most the first 256
 * rows and columns and wrap.
 */
#include "scatter_plots.h"

#include <algorithm>

#include "dib_blocks.h"
#include "pixel/plane_view.h"

namespace rasterkit {

namespace {

// The (row, column) of a pixel of bytes blue, green, red in the pair's plot.
struct PairAxes {
    int row;
    int column;
};
// The numbers are byte offsets within a pixel. For pair 0 a pixel of blue 5, green 10, red 3
// counts in row 3, column 10, which is cell 3 * 256 + 10 = 778.
constexpr PairAxes kPairAxes[3] = {{2, 1}, {2, 0}, {1, 0}};

// RGBQUAD lists blue, green, red, so the ramps run from black to yellow, magenta and cyan for
// pairs 0, 1 and 2.
RGBQUAD RampEntry(int pair, int i) {
    const auto v = std::uint8_t(i);
    switch (pair) {
    case 0:
        return {0, v, v, 0};
    case 1:
        return {v, 0, v, 0};
    case 2:
        return {v, v, 0, 0};
    default:
        return {0, 0, 0, 0};
    }
}

} // namespace

HGLOBAL ScatterPlotDib(MM_IMAGE_HANDLE image, int pair) {
    if (image == 0 || MM_IsValidImageHandle(image) == 0 ||
        MM_GetImageType(image) != MM_24_BIT_COLOUR)
        return 0;
    const HGLOBAL dib = NewDib8(256, 256, 256);
    if (dib == 0)
        return 0;
    try {
        const pixel::PlaneView<MM_24_BIT_COLOUR> plane(image, MM_VECTOR{});
        LockedBlock block(dib);
        auto* table = reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < 256; ++i)
            table[i] = RampEntry(pair, i);
        // Returns after the black table is written and before kPairAxes is indexed, which only has
        // entries 0 to 2.
        if (pair < 0 || pair > 2)
            return dib;
        // The cells follow the 256-entry colour table. Rows of 256 bytes are already a multiple of
        // 4, so the grid has no padding.
        std::uint8_t* counts = block.data() + sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
        const PairAxes axes = kPairAxes[pair];
        for (std::uint32_t y = 0; y < plane.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint8_t*>(plane.row(y));
            for (std::size_t x = 0; x < plane.width(); ++x) {
                const std::uint8_t* p = row + 3 * x;
                std::uint8_t& cell = counts[std::size_t(p[axes.row]) * 256 + p[axes.column]];
                // Stops at 255, since wrapping to 0 would make the fullest cells look empty.
                cell = cell == 255 ? 255 : std::uint8_t(cell + 1);
            }
        }
        return dib;
    } catch (const pixel::PlaneError&) {
        // The block and the plane view were destroyed when the exception left the try block, so
        // nothing here still uses the memory being freed.
        GlobalFree(dib);
        return 0;
    }
}

bool ScatterPlotImages(MM_IMAGE_HANDLE image, MM_IMAGE_HANDLE (&plots)[3]) {
    plots[0] = plots[1] = plots[2] = 0;
    if (image == 0 || MM_IsValidImageHandle(image) == 0 ||
        MM_GetImageType(image) != MM_24_BIT_COLOUR)
        return false;
    // Deletes the plots made so far and zeroes their handles, so the caller is never left with a
    // deleted one. It relies on the array being zeroed at the start to skip plots not yet made.
    const auto discard = [&plots] {
        for (MM_IMAGE_HANDLE& plot : plots) {
            if (plot != 0)
                MM_DeleteImage(plot);
            plot = 0;
        }
        return false;
    };
    for (int pair = 0; pair < 3; ++pair) {
        plots[pair] = MM_CreateImage(256, 256, MM_8_BIT_GREY, 256);
        if (plots[pair] == 0)
            return discard();
        MM_CopyDefHeader(plots[pair]);
    }
    // The views live only inside this block, so they are gone before discard deletes the images or
    // the LUTs are set.
    try {
        const pixel::PlaneView<MM_24_BIT_COLOUR> plane(image, MM_VECTOR{});
        pixel::PlaneView<MM_8_BIT_GREY> first(plots[0], MM_VECTOR{}, pixel::PlaneAccess::ReadWrite);
        pixel::PlaneView<MM_8_BIT_GREY> second(plots[1], MM_VECTOR{},
                                               pixel::PlaneAccess::ReadWrite);
        pixel::PlaneView<MM_8_BIT_GREY> third(plots[2], MM_VECTOR{}, pixel::PlaneAccess::ReadWrite);
        // Each plot is addressed as one run of 65536 bytes from row 0, which needs rows exactly
        // 256 bytes apart.
        std::uint8_t* cells[3] = {first.writableRow(0), second.writableRow(0),
                                  third.writableRow(0)};
        const std::uint32_t rows = std::min<std::uint32_t>(plane.height(), 256);
        const std::uint32_t columns = std::min<std::uint32_t>(plane.width(), 256);
        for (std::uint32_t y = 0; y < rows; ++y) {
            const auto* row = reinterpret_cast<const std::uint8_t*>(plane.row(y));
            for (std::size_t x = 0; x < columns; ++x) {
                const std::uint8_t* p = row + 3 * x;
                for (int pair = 0; pair < 3; ++pair) {
                    const PairAxes axes = kPairAxes[pair];
                    ++cells[pair][std::size_t(p[axes.row]) * 256 + p[axes.column]];
                }
            }
        }
    } catch (const pixel::PlaneError&) {
        return discard();
    }
    for (int pair = 0; pair < 3; ++pair) {
        MM_LUT ramp{};
        for (int i = 0; i < 256; ++i)
            ramp.Entry[i] = RampEntry(pair, i);
        MM_SetLUT(plots[pair], ramp.Entry);
    }
    return true;
}

} // namespace rasterkit

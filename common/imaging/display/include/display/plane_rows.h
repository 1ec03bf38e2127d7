// A whole plane into the rows of its display DIB: the row kernel of its
// pixel type chosen once per plane (8-bit types copied for the DIB's
// colour table, grey types through the padded map, colour types mapped or
// copied), source row r into DIB row height - 1 - r (bottom-up rows), or
// into DIB row r for a DIB whose rows run top-down. Planes of a million
// pixels or more are split by rows over the row-band threads; the bytes
// are the same whatever the split.
#pragma once

#include <cstddef>
#include <cstdint>

namespace display {

// How colour pixels reach the DIB: through the channel's three-part map
// (colour_rows.h), or copied as they are with reversed 24-bit colour
// turned into blue, green, red.
enum class ColourRule { Mapped, Copied };

struct PlaneRowsJob {
    int type = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::byte* plane = nullptr;  // rows of width pixels, no padding
    std::byte* bits = nullptr;         // the DIB's pixel rows
    std::size_t stride = 0;            // bytes per DIB row
    const std::uint8_t* map = nullptr; // padded to the type's index range
    double mapMin = 0;
    double mapMax = 0;
    ColourRule colour = ColourRule::Mapped;
    bool topDown = false; // DIB rows from the top (a negative biHeight)
};

// Planes of this many pixels or more go over the row-band threads.
inline constexpr std::uint64_t kThreadedPixels = std::uint64_t{1} << 20;

// The threads a plane of width x height pixels is split over: all the
// row-band threads from kThreadedPixels on, else the caller's alone.
unsigned BandThreadsFor(std::uint64_t width, std::uint64_t height);

// Whether planes of the type are converted at all.
bool HasPlaneRowKernel(int type);

// Converts the plane's rows with `threads` threads (0 chooses by size);
// false, nothing written, for a type without a kernel.
bool ConvertPlaneRows(const PlaneRowsJob& job, unsigned threads = 0);

} // namespace display

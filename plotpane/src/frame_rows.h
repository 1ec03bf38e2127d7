// The pixel loops of a view's own conversion of raw frames into DIB rows:
// one row kernel per pixel type, chosen once per frame (grey types and
// mapped colour through the display unit). Source row r goes to DIB row
// height - 1 - r. Frames of a million pixels or more may be split by rows
// over a few threads; the bytes are the same whatever the split.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plotpane {

// How colour pixels reach the DIB: through the channel's three-part map
// (the image view), or copied as they are with reversed 24-bit colour
// turned into blue, green, red (the rotatable view).
enum class ColourRule { Mapped, Copied };

struct FrameJob {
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
};

// Whether frames of the type are converted at all.
bool HasFrameKernel(int type);

// Converts the frame's rows with `threads` threads (0 chooses by size);
// false, nothing written, for a type without a kernel.
bool ConvertFrameRows(const FrameJob& job, unsigned threads = 0);

} // namespace plotpane

// Composing the channels of an image into 24-bit pixels: each channel's
// plane through its own display map and LUT (display::Channel, float
// values by the span rule), added and cut at 255 in multi-channel mode.
// Channel records are prepared (leaf locked, channel made from the map
// table and LUT) for one composition and released after it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "display/channel.h"
#include "imagestore/images.h"
#include "pixel/plane_view.h"

namespace screenout {

inline constexpr int kMaxChannels = 16;

struct ChannelRecord {
    std::optional<pixel::LockedPlane> plane;
    display::Channel channel;
    // The LUT as blue, green, red in 16-bit lanes of one word, so that up
    // to 16 channels add without carrying into each other.
    std::uint64_t wide[256] = {};
    // The LUT as blue, green, red, 0 in one word, for the 16-bit row
    // kernels.
    std::uint32_t packed[256] = {};
};

// What a composition needs of a display object.
struct CompositionSource {
    MM_IMAGE_HANDLE image = 0;
    int type = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channelDim = 0;
    int channelCount = 1;
    bool multi = false;
    MM_VECTOR position{};
    const std::int32_t* shown = nullptr; // kMaxChannels flags
};

// Working rows of Composer::composeRow, one set per thread.
struct RowScratch {
    std::vector<std::uint8_t> inside;
    std::vector<std::uint8_t> levels;
    std::vector<std::uint64_t> sums;
};

class Composer {
public:
    // Prepares record 0 at the position (single-channel mode) or record i
    // at the position with channel i (multi-channel mode); false when any
    // plane, map table or LUT cannot be had (nothing is then held).
    bool prepare(const CompositionSource& source);
    void release();
    const ChannelRecord& record(int i) const { return records_[i]; }

    // Composed pixels of source row y at columns xs[0..n) (-1 or a column
    // past the image: black), written blue, green, red; a y outside the
    // image gives a black row. Rows may be composed on several threads at
    // once, each with its own scratch.
    void composeRow(std::int64_t y, const std::int64_t* xs, std::uint32_t n,
                    std::uint8_t* out) const;
    void composeRow(std::int64_t y, const std::int64_t* xs, std::uint32_t n, std::uint8_t* out,
                    RowScratch& scratch) const;

private:
    CompositionSource source_;
    ChannelRecord records_[kMaxChannels];
    int prepared_ = 0;
    // The working rows of the single-threaded composeRow.
    mutable RowScratch scratch_;
};

// The packed colour of one pixel (red x 65536 + green x 256 + blue), for
// tests and glyphs.
std::uint32_t ComposedPixel(const Composer& composer, std::int64_t x, std::int64_t y);

} // namespace screenout

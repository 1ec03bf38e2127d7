// A channel as the display shows it: its map table padded to the pixel
// type's index range, its LUT, whether it is shown, and for float types the
// rule by which a value indexes the map over the map's range. From it, the
// display level of a sample or of a row of samples, and the colour of a
// pixel composed from several channels' levels.
//
// A channel is made once per channel and display pass from a table and a
// LUT its caller has read (from the image store, a display object or the
// intensity mapping): it reads nothing itself and never changes after it is
// made, so one channel serves any number of threads.
//
// The level of a sample, by pixel type (chosen once per channel):
//   8-bit binary, 8-bit grey and the 36/48-bit colours (one byte a pixel):
//     the byte through the map
//   12-bit grey: the value AND 0x0FFF;  16-bit grey: the value
//   32-bit grey: the value, at most 65535
//   32-bit float: the index the float rule gives (pixel/float_rules.h)
//   1- and 4-bit binary, the 64-bit types and the colour types: level 0
//   (they have no grey level; colour pixels go through ColourLevels)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imagestore/images.h"
#include "pixel/float_rules.h"

namespace display {

struct Bgr {
    std::uint8_t blue = 0, green = 0, red = 0;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};

class Channel {
public:
    // A channel without a map: every level 0, left out of compositions.
    Channel();
    // The channel of pixel type `type` from `entries` entries of `table`
    // (none when null or empty), the 256 entries of `lut` (black when
    // null), the shown flag and, for a float type, the rule and the map's
    // range. Entries past the table's end repeat its last entry.
    Channel(int type, const std::uint8_t* table, std::size_t entries, const RGBQUAD* lut,
            bool shown, const pixel::FloatRule& rule = pixel::kTopLevelFloatRule, double mapMin = 0,
            double mapMax = 0);
    // The same from a table the caller hands over.
    Channel(int type, std::vector<std::uint8_t> table, const RGBQUAD* lut, bool shown,
            const pixel::FloatRule& rule = pixel::kTopLevelFloatRule, double mapMin = 0,
            double mapMax = 0);

    bool hasMap() const { return !map_.empty(); }
    int type() const { return type_; }
    bool shown() const { return shown_; }
    // The padded map: pixel::MapIndexRange(type) entries, or none.
    const std::vector<std::uint8_t>& map() const { return map_; }
    const std::array<RGBQUAD, 256>& lut() const { return lut_; }
    const pixel::FloatScale& floatScale() const { return float_; }

    // The level of one sample given as a number: an integer type's sample
    // saturated into the type's range (pixel::SaturatePixel) first, a
    // float sample taken as it is.
    std::uint8_t Level(double sample) const { return level_(*this, sample); }
    // The levels of n samples given as numbers, samples[i x stride] for
    // i < n, each as Level takes it.
    void LevelsOfNumbers(const double* samples, std::size_t stride, std::size_t n,
                         std::uint8_t* levels) const {
        numbers_(*this, samples, stride, n, levels);
    }
    // The levels of n samples of the channel's pixel type at `samples`.
    void Levels(const void* samples, std::size_t n, std::uint8_t* levels) const {
        row_(*this, samples, n, levels);
    }
    // The levels of the samples at plane + rowStart + xs[j] (in pixels) for
    // the j with inside[j] set, 0 for the others. The plane need not be
    // aligned for the pixel type.
    void LevelsAt(const void* plane, std::size_t rowStart, const std::int64_t* xs,
                  const std::uint8_t* inside, std::uint32_t n, std::uint8_t* levels) const {
        gather_(*this, plane, rowStart, xs, inside, n, levels);
    }
    // A colour pixel's three parts through the three-part map: red at
    // entry 0, green at 256, blue at 512.
    Bgr ColourLevels(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
        return Bgr{map_[512 + blue], map_[256 + green], map_[red]};
    }
    // ColourLevels of pixel i of a plane of the channel's colour type (0
    // for each part of any other type). The plane need not be aligned.
    Bgr ColourLevelsAt(const void* plane, std::size_t i) const { return colour_(*this, plane, i); }
    // The LUT colour of a level.
    Bgr Colour(std::uint8_t level) const {
        const RGBQUAD& q = lut_[level];
        return Bgr{q.rgbBlue, q.rgbGreen, q.rgbRed};
    }

private:
    using LevelFn = std::uint8_t (*)(const Channel&, double);
    using NumbersFn = void (*)(const Channel&, const double*, std::size_t, std::size_t,
                               std::uint8_t*);
    using RowFn = void (*)(const Channel&, const void*, std::size_t, std::uint8_t*);
    using GatherFn = void (*)(const Channel&, const void*, std::size_t, const std::int64_t*,
                              const std::uint8_t*, std::uint32_t, std::uint8_t*);
    using ColourFn = Bgr (*)(const Channel&, const void*, std::size_t);

    void Pick();

    int type_ = 0;
    bool shown_ = false;
    std::vector<std::uint8_t> map_;
    std::array<RGBQUAD, 256> lut_{};
    pixel::FloatScale float_;
    LevelFn level_ = nullptr;
    NumbersFn numbers_ = nullptr;
    RowFn row_ = nullptr;
    GatherFn gather_ = nullptr;
    ColourFn colour_ = nullptr;
};

// The colour of one pixel from one level per channel (levels[c] for
// channels[c]): the LUT colours of the shown channels that have a map
// added, each part cut at 255; black when none is shown.
inline Bgr CompositeColour(std::span<const Channel> channels, const std::uint8_t* levels) {
    unsigned blue = 0, green = 0, red = 0;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const Channel& channel = channels[c];
        if (!channel.shown() || !channel.hasMap())
            continue;
        const RGBQUAD& q = channel.lut()[levels[c]];
        blue += q.rgbBlue;
        green += q.rgbGreen;
        red += q.rgbRed;
    }
    return Bgr{std::uint8_t(blue < 255 ? blue : 255), std::uint8_t(green < 255 ? green : 255),
               std::uint8_t(red < 255 ? red : 255)};
}

} // namespace display

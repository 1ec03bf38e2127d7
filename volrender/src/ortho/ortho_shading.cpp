/*
 * Shades voxels for the orthogonal panes in two stages. BuildChannelTables turns the volume's
 * maps, LUTs and channel visibility into display channels, and the shading functions then read
 * those tables alone for colour, so the tables must be rebuilt before a changed map or LUT shows.
 * A single voxel is fetched, has its samples outside the window zeroed and goes on to the sample
 * shader; callers that already hold windowed samples, such as projections, enter at the sample
 * shader directly.
 */
#include "ortho/ortho_shading.h"

#include <algorithm>

#include "pixel/plane_view.h"
#include "pixel/type_sets.h"
#include "screenout/screenout.h"

namespace volrender {

std::vector<std::uint8_t> IdentityMap(std::int32_t pixelType) {
    // The range follows the type the samples are displayed as, and longer ranges repeat the bytes:
    // index 255 gives 255, index 256 gives 0 again.
    std::vector<std::uint8_t> map(pixel::MapIndexRange(SampleDisplayType(pixelType)));
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = std::uint8_t(i);
    return map;
}

void BuildChannelTables(const VolumeSource& vs, OrthoChannelTables& tables) {
    tables = OrthoChannelTables{};
    tables.pixelType = vs.pixelType;
    tables.count = std::min(vs.channels, kMaxChannels);
    const int type = SampleDisplayType(vs.pixelType);
    for (int c = 0; c < tables.count; ++c) {
        MM_VECTOR position{};
        // Dimensions 0 and 1 are the plane itself, so a channelDim below 2 leaves the position at
        // zero.
        if (vs.channelDim >= 2)
            position.Position[vs.channelDim] = std::uint32_t(c);
        RGBQUAD lut[256] = {};
        MM_GetChannelLUT(vs.image, position, lut);
        double minimum = 0, maximum = 0;
        if (vs.pixelType == MM_32_BIT_FLOAT) {
            MM_GetChannelMapMin(vs.image, position, &minimum);
            MM_GetChannelMapMax(vs.image, position, &maximum);
        }
        // Without a display object there is nothing to hide a channel, so it counts as shown.
        const bool shown = vs.display == 0 || DMM_Hide(vs.display, c) == 0;
        const pixel::StoreLock map(MM_GetChannelMap(vs.image, position));
        tables.channels[std::size_t(c)] =
            map && map.size() != 0
                ? display::Channel(type, map.as<const std::uint8_t>(), map.size(), lut, shown,
                                   pixel::kTopLevelFloatRule, minimum, maximum)
                : display::Channel(type, IdentityMap(type), lut, shown, pixel::kTopLevelFloatRule,
                                   minimum, maximum);
    }
}

void ShadeSamples(const OrthoChannelTables& tables, const double* samples, std::uint8_t* bgr) {
    const std::int32_t type = tables.pixelType;
    // A negative count would become a huge span length, so it is held at 0.
    const std::span<const display::Channel> channels(tables.channels.data(),
                                                     std::size_t(std::max(tables.count, 0)));
    if (pixel::kGreyLevelTypes.contains(type) || type == MM_32_BIT_FLOAT) {
        std::uint8_t levels[kMaxChannels] = {};
        for (std::size_t c = 0; c < channels.size(); ++c)
            // Float samples are the volume's floats.
            levels[c] =
                channels[c].Level(type == MM_32_BIT_FLOAT ? double(float(samples[c])) : samples[c]);
        const display::Bgr colour = channels.size() == 1
                                        ? channels[0].Colour(levels[0])
                                        : display::CompositeColour(channels, levels);
        bgr[0] = colour.blue;
        bgr[1] = colour.green;
        bgr[2] = colour.red;
    } else if (type == MM_24_BIT_COLOUR) {
        const auto byte = [](double sample) { return std::uint8_t(int(sample) & 0xFF); };
        for (std::size_t c = 0; c < channels.size(); ++c) {
            // A lone channel is drawn even when hidden. With several channels all hidden, nothing
            // is written and bgr keeps its old bytes.
            if (channels.size() > 1 && !channels[c].shown())
                continue;
            const double* k = samples + 3 * c;
            const display::Bgr colour =
                channels[c].ColourLevels(byte(k[0]), byte(k[1]), byte(k[2]));
            bgr[0] = colour.blue;
            bgr[1] = colour.green;
            bgr[2] = colour.red;
        }
    }
}

void ShadeOrthoPixel(const VolumeSource& vs, const OrthoChannelTables& tables, double low,
                     double high, std::uint8_t* bgr, int x, int y, int z) {
    double samples[kMaxComponents];
    FetchVoxel(vs, x, y, z, samples);
    const int n = vs.pixelType == MM_24_BIT_COLOUR ? 3 * tables.count : tables.count;
    // A rejected sample still passes through the map and LUT, so it takes the colour of value 0,
    // which need not be black.
    for (int i = 0; i < n; ++i)
        if (samples[i] < low || samples[i] > high)
            samples[i] = 0.0;
    ShadeSamples(tables, samples, bgr);
}

} // namespace volrender

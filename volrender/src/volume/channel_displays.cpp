/*
 * Gives each channel of a volume the map, LUT and value range it is displayed with, creating a map
 * where the image has none. LoadVolume builds these records once the pixel type and channel count
 * are known, and FreeVolume resets them.
 */
#include "tonecompat/tonecompat.h"
#include "volume/volume_source.h"

namespace volrender {

int BuildChannelDisplays(VolumeSource& vs) {
    const int type = SampleDisplayType(vs.pixelType);
    for (int c = 0; c < vs.channels && c < kMaxChannels; ++c) {
        // Only the channel coordinate is set; without a channel dimension the position stays all
        // zero.
        MM_VECTOR position{};
        if (vs.channelDim >= 2)
            position.Position[vs.channelDim] = std::uint32_t(c);
        MM_HANDLE map = MM_GetChannelMap(vs.image, position);
        if (map == 0)
            map = MAP_InitialiseChannelMap(vs.image, position);
        if (map == 0)
            return 1;
        // A failure here leaves the earlier channels built, so the caller still has to release
        // them.
        const pixel::StoreLock table(map, 1);
        if (!table)
            return 1;
        double mapMin = 0, mapMax = 0;
        MM_GetChannelMapMin(vs.image, position, &mapMin);
        MM_GetChannelMapMax(vs.image, position, &mapMax);
        const bool shown = DMM_Hide(vs.display, c) == 0;
        RGBQUAD lut[256] = {};
        if (shown)
            MM_GetChannelLUT(vs.image, position, lut);
        vs.channelDisplay[std::size_t(c)] =
            display::Channel(type, table.as<const std::uint8_t>(), table.size(), lut, shown,
                             pixel::kSpanFloatRule, mapMin, mapMax);
    }
    return 0;
}

void ReleaseChannelDisplays(VolumeSource& vs) {
    for (display::Channel& channel : vs.channelDisplay)
        channel = display::Channel();
}

} // namespace volrender

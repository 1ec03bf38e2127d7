/*
 * Prepares, for each channel, the map data, value range, float scale and colour table, and resets
 * them again.
 */
#include <cstring>

#include "tonecompat/tonecompat.h"
#include "volume_source.h"

namespace volrender {

int BuildChannelDisplays(VolumeSource& vs) {
    for (int c = 0; c < vs.channels && c < kMaxChannels; ++c) {
        ChannelDisplay& cd = vs.channelDisplay[std::size_t(c)];
        MM_VECTOR position{};
        // Below 2 the position stays all zero, so each channel asks for the same map.
        if (vs.channelDim >= 2)
            position.Position[vs.channelDim] = std::uint32_t(c);
        MM_HANDLE map = MM_GetChannelMap(vs.image, position);
        if (map == 0)
            map = MAP_InitialiseChannelMap(vs.image, position);
        // Channels filled before a failure stay filled; nothing is undone here.
        if (map == 0)
            return 1;
        cd.map = pixel::StoreLock(map, 1);
        if (!cd.map)
            return 1;
        cd.mapData = cd.map.as<const std::uint8_t>();
        cd.mapEntries = std::uint32_t(cd.map.size());
        MM_GetChannelMapMin(vs.image, position, &cd.mapMin);
        MM_GetChannelMapMax(vs.image, position, &cd.mapMax);
        const double span = cd.mapMax - cd.mapMin;
        // A range of 0 to 255 gives 257; a range that is almost empty gets 1 instead of a huge or
        // infinite factor.
        cd.floatScale = span > 1e-5 ? 65535.0 / span : 1.0;
        // Cleared first, so a channel for which DMM_Hide answers non-zero keeps an all-zero table.
        cd.lut.fill(RGBQUAD{0, 0, 0, 0});
        if (DMM_Hide(vs.display, c) == 0)
            MM_GetChannelLUT(vs.image, position, cd.lut.data());
    }
    return 0;
}

void ReleaseChannelDisplays(VolumeSource& vs) {
    for (ChannelDisplay& cd : vs.channelDisplay)
        cd = ChannelDisplay{};
}

} // namespace volrender

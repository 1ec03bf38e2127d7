/*
 * Looks up a channel's stored map and hands it to the padding step; when the map is absent or
 * ill-sized and an initialiser is set, that runs first and the map is looked up again.
 */
#include "channel_maps.h"

#include "display/padded_map.h"
#include "imagestore/imagestore.h"
#include "pixel/pixel_types.h"
#include "tonescale_seam.h"

namespace screenout {

std::optional<std::vector<std::uint8_t>> PaddedMap(MM_IMAGE_HANDLE image, const MM_VECTOR& position,
                                                   int type) {
    const auto initialise = ToneScale().initialiseChannelMap;
    MM_HANDLE table = MM_GetChannelMap(image, position);
    // Without an initialiser, even a 0 or ill-sized handle goes on to PaddedStoreMap, which
    // decides the result.
    if ((table == 0 || !pixel::MapTableSizeFits(type, MM_GetHandleSize(table))) && initialise) {
        initialise(image, position);
        table = MM_GetChannelMap(image, position);
    }
    return display::PaddedStoreMap(table, type);
}

} // namespace screenout

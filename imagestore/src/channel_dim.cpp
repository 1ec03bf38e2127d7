// The channel dimension: its resolution by a dimension named "wavelength"
// and the rebuild of every channel's LUT and map record when it changes.
#include "image_access.h"

#include <strings.h>

#include <cfloat>
#include <cstdio>
#include <cstring>

namespace imagestore {

uint32_t channelCount(MM_IMAGE_HANDLE image) {
    int32_t c = MM_GetChannelDim(image);
    if (c < 2)
        return 1;
    uint32_t n = MM_GetSize(image, c);
    return n == 0 ? 1 : n;
}

uint32_t channelOf(MM_IMAGE_HANDLE image, const MM_VECTOR& position) {
    int32_t c = MM_GetChannelDim(image);
    if (c < 2 || c > 9)
        return 0;
    uint32_t k = position.Position[c];
    return k < MM_GetSize(image, c) ? k : 0;
}

} // namespace imagestore

using namespace imagestore;

// Finding the dimension by its name and making it the channel dimension is
// one step under the volume: a thread that asks meanwhile gets the answer
// only with the channels rebuilt.
extern "C" IMAGESTORE_API int32_t MM_GetChannelDim(MM_IMAGE_HANDLE image) {
    return guarded<int32_t>(-1, [&]() -> int32_t {
        if (image == 0)
            return -1;
        VolumeGuard v;
        if (!v)
            return -1;
        int32_t found = 0;
        {
            HeaderAccess h(image, MM_UNLOCK_READ);
            if (!h)
                return -1;
            if (h->ChannelDim != 0xFFFF)
                return h->ChannelDim;
            for (int d = 2; d < 10 && found == 0; ++d) {
                if (strncasecmp(h->Dim[d].Name, "wavelength", 16) == 0)
                    found = d;
            }
        }
        if (found != 0)
            MM_SetChannelDim(image, found);
        return found;
    });
}

// The new LUT block is made before the old one is given up, so a failure
// leaves the image with its old, consistent channels. The volume is held
// throughout: the header names the new channel dimension before the LUTs
// and map records follow it, and no other thread (the leaf allocation
// thread asks for the channel dimension while an image is being set up)
// may write a channel into the blocks about to be replaced.
extern "C" IMAGESTORE_API int32_t MM_SetChannelDim(MM_IMAGE_HANDLE image, int32_t dim) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (image == 0)
            return 0;
        VolumeGuard v;
        if (!v)
            return 0;
        int16_t d = static_cast<int16_t>(dim);
        MM_HANDLE oldColours = 0;
        MM_HANDLE oldMaps = 0;
        {
            HeaderAccess h(image, MM_UNLOCK_READ);
            if (!h)
                return 0;
            if (d != -1 && (d < 0 || d > 9 || h->ChannelDim == static_cast<uint16_t>(d)))
                return 0;
            h->ChannelDim = static_cast<uint16_t>(d);
            h.setMode(MM_UNLOCK_WRITTEN_LATER);
            oldColours = h->Colours;
            oldMaps = h->MapTable;
        }
        MM_LUT lut{};
        if (BlockAccess c{oldColours}; c && MM_GetHandleSize(oldColours) >= sizeof lut)
            std::memcpy(&lut, c.data(), sizeof lut);
        MM_CHANNEL_MAP map0{};
        map0.MapCoefficient = 1.0;
        if (BlockAccess m{oldMaps}; m && MM_GetHandleSize(oldMaps) >= sizeof map0)
            std::memcpy(&map0, m.data(), sizeof map0);
        uint32_t count = d < 2 ? 1 : MM_GetSize(image, d);
        if (count == 0)
            count = 1;
        MM_HANDLE colours = MM_Alloc(count * 1024u, image);
        if (!colours)
            return 0;
        {
            BlockAccess c(colours, MM_UNLOCK_WRITTEN_NOW);
            if (!c) {
                MM_Free(colours);
                return 0;
            }
            for (uint32_t i = 0; i < count; ++i)
                std::memcpy(c.data() + 1024ull * i, &lut, sizeof lut);
        }
        if (!MM_SetColours(image, colours)) {
            MM_Free(colours);
            return 0;
        }
        if (oldColours)
            MM_Free(oldColours);
        if (!MM_SetMapTable(image, count))
            return 0;
        MM_HANDLE maps = MM_GetMapTable(image);
        std::vector<MM_HANDLE> lookups;
        {
            BlockAccess m(maps, MM_UNLOCK_WRITTEN_NOW);
            if (!m)
                return 0;
            uint32_t records = MM_GetHandleSize(maps) / sizeof(MM_CHANNEL_MAP);
            for (uint32_t i = 0; i < count && i < records; ++i) {
                MM_CHANNEL_MAP r;
                std::memcpy(&r, m.data() + sizeof r * i, sizeof r);
                r.MapType = map0.MapType;
                r.MapMin = map0.MapMin;
                r.MapMax = map0.MapMax;
                r.MapCoefficient = map0.MapCoefficient;
                r.HistoMin = DBL_MAX;
                r.HistoMax = -DBL_MAX;
                if (r.Map)
                    lookups.push_back(r.Map);
                r.Map = 0;
                std::memset(r.Name, 0, sizeof r.Name);
                std::snprintf(r.Name, sizeof r.Name, "Ch%i", static_cast<int>(i));
                std::memcpy(m.data() + sizeof r * i, &r, sizeof r);
            }
        }
        for (MM_HANDLE h : lookups)
            MM_Free(h);
        return 1;
    });
}

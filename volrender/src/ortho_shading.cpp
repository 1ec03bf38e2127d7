/*
 * Turns voxel samples into blue, green and red bytes through per-channel tables. Grey and float
 * samples become an index into the channel's lookup, whose byte then picks a palette colour;
 * colour samples go straight through three 256-byte tables. The tables are copies, so they must be
 * built before shading and rebuilt when maps, palettes or channel visibility change. Shading a
 * voxel fetches its samples, zeroes those outside the window and then maps them.
 */
#include "ortho_shading.h"

#include <algorithm>
#include <cmath>

#include "pixel/plane_view.h"
#include "screenout/screenout.h"

namespace volrender {
namespace {

// A float sample's lookup index: 0 below the map's minimum (and for NaN),
// 65535 above its maximum, else scaled onto 0..65280.
int FloatIndex(const OrthoChannelTable& t, double sample) {
    const float f = float(sample);
    // NaN needs its own test: comparisons with it are false, so it would otherwise reach the cast
    // to int, which is undefined for it.
    if (std::isnan(f) || f < t.minimum)
        return 0;
    if (f > t.maximum)
        return 65535;
    // With minimum 0 and range 2, a sample of 1 gives 32640 and the maximum itself 65280; only
    // samples above the maximum reach 65535.
    return int((f - t.minimum) * 65280 / t.range);
}

// The lookup entry of index v, kept within the table.
std::uint8_t Entry(const OrthoChannelTable& t, int v) {
    // The lookup must not be empty. In a 4096-entry table a sample of 5000 reads entry 4095.
    const int last = int(t.lookup.size()) - 1;
    return t.lookup[std::size_t(std::clamp(v, 0, last))];
}

void ShadeGrey(const OrthoChannelTables& tables, const int* indices, std::uint8_t* bgr) {
    // A lone channel is drawn even when marked hidden; the flag counts only when several are
    // mixed.
    if (tables.count == 1) {
        const OrthoChannelTable& t = tables.channels[0];
        const RGBQUAD& q = t.lut[Entry(t, indices[0])];
        bgr[0] = q.rgbBlue;
        bgr[1] = q.rgbGreen;
        bgr[2] = q.rgbRed;
        return;
    }
    int sums[3] = {0, 0, 0};
    for (int c = 0; c < tables.count; ++c) {
        const OrthoChannelTable& t = tables.channels[std::size_t(c)];
        if (!t.shown)
            continue;
        const RGBQUAD& q = t.lut[Entry(t, indices[c])];
        sums[0] += q.rgbBlue;
        sums[1] += q.rgbGreen;
        sums[2] += q.rgbRed;
    }
    // Shown channels add up and saturate: 200 and 100 give 255, where a plain cast would wrap to
    // 44. With all channels hidden the pixel is black.
    for (int i = 0; i < 3; ++i)
        bgr[i] = std::uint8_t(std::min(sums[i], 255));
}

} // namespace

std::size_t OrthoLookupLength(std::int32_t pixelType) {
    switch (pixelType) {
    case MM_8_BIT_GREY:
        return 256;
    case MM_12_BIT_GREY:
        return 4096;
    case MM_16_BIT_GREY:
    case MM_32_BIT_FLOAT:
        return 65536;
    case MM_24_BIT_COLOUR:
        // Three tables of 256 in a row: red, green, blue.
        return 768;
    default:
        return 0;
    }
}

std::vector<std::uint8_t> CopyChannelLookup(const std::uint8_t* map, std::size_t mapBytes,
                                            std::size_t length) {
    std::vector<std::uint8_t> lookup(length);
    if (map == nullptr || mapBytes == 0) {
        // Without a map the entry is the index's low byte, so it repeats every 256 entries: entry
        // 300 holds 44.
        for (std::size_t i = 0; i < length; ++i)
            lookup[i] = std::uint8_t(i);
        return lookup;
    }
    const std::size_t held = std::min(mapBytes, length);
    std::copy_n(map, held, lookup.begin());
    // A short map is extended with its last byte: 256 bytes for a length of 4096 fill entries 256
    // to 4095 with map[255].
    std::fill(lookup.begin() + std::ptrdiff_t(held), lookup.end(), map[held - 1]);
    return lookup;
}

void BuildChannelTables(const VolumeSource& vs, OrthoChannelTables& tables) {
    tables = OrthoChannelTables{};
    tables.pixelType = vs.pixelType;
    tables.count = std::min(vs.channels, kMaxChannels);
    const std::size_t length = OrthoLookupLength(vs.pixelType);
    for (int c = 0; c < tables.count; ++c) {
        OrthoChannelTable& t = tables.channels[std::size_t(c)];
        MM_VECTOR position{};
        // Dimensions 0 and 1 are the plane's own axes; without a channel dimension above them the
        // position stays at the origin.
        if (vs.channelDim >= 2)
            position.Position[vs.channelDim] = std::uint32_t(c);
        const pixel::StoreLock map(MM_GetChannelMap(vs.image, position));
        t.lookup = CopyChannelLookup(map.as<const std::uint8_t>(), map.size(), length);
        MM_GetChannelLUT(vs.image, position, t.lut.data());
        if (vs.pixelType == MM_32_BIT_FLOAT) {
            MM_GetChannelMapMin(vs.image, position, &t.minimum);
            MM_GetChannelMapMax(vs.image, position, &t.maximum);
            // A map of zero width gets range 1, which keeps FloatIndex from dividing by zero.
            t.range = t.maximum == t.minimum ? 1.0 : t.maximum - t.minimum;
        }
        t.shown = vs.display == 0 || DMM_Hide(vs.display, c) == 0;
    }
}

void ShadeSamples(const OrthoChannelTables& tables, const double* samples, std::uint8_t* bgr) {
    int indices[kMaxChannels];
    switch (tables.pixelType) {
    case MM_8_BIT_GREY:
    case MM_12_BIT_GREY:
    case MM_16_BIT_GREY:
        for (int c = 0; c < tables.count; ++c)
            indices[c] = int(samples[c]);
        ShadeGrey(tables, indices, bgr);
        return;
    case MM_32_BIT_FLOAT:
        for (int c = 0; c < tables.count; ++c)
            indices[c] = FloatIndex(tables.channels[std::size_t(c)], samples[c]);
        ShadeGrey(tables, indices, bgr);
        return;
    case MM_24_BIT_COLOUR:
        for (int c = 0; c < tables.count; ++c) {
            const OrthoChannelTable& t = tables.channels[std::size_t(c)];
            if (tables.count > 1 && !t.shown)
                continue;
            // Three samples per channel in red, green, blue order, written reversed into bgr.
            // Colour channels are not summed: a later shown channel overwrites an earlier one.
            const double* k = samples + 3 * c;
            bgr[0] = t.lookup[512 + std::size_t(int(k[2]) & 0xFF)];
            bgr[1] = t.lookup[256 + std::size_t(int(k[1]) & 0xFF)];
            bgr[2] = t.lookup[std::size_t(int(k[0]) & 0xFF)];
        }
        return;
    default:
        return;
    }
}

void ShadeOrthoPixel(const VolumeSource& vs, const OrthoChannelTables& tables, double low,
                     double high, std::uint8_t* bgr, int x, int y, int z) {
    double samples[kMaxComponents];
    FetchVoxel(vs, x, y, z, samples);
    const int n = vs.pixelType == MM_24_BIT_COLOUR ? 3 * tables.count : tables.count;
    // Values outside the window become 0 instead of being clamped to its edge, each component by
    // itself: with a window of 100 to 200, a sample of 250 turns into 0 and 150 stays. The zero
    // still passes through the tables, so its colour is theirs to decide.
    for (int i = 0; i < n; ++i)
        if (samples[i] < low || samples[i] > high)
            samples[i] = 0.0;
    ShadeSamples(tables, samples, bgr);
}

} // namespace volrender

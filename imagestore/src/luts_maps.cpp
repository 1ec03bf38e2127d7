// Per-channel LUTs, the all-colours palette, the channel map records and
// the map table. Channel indexes are bounded by the blocks that hold them:
// an index past the block reads and writes channel 0.
#include "image_access.h"

#include <cfloat>
#include <cstring>

namespace imagestore {

namespace {

// The member pointer picks which handle of the header is read, so one helper serves both the
// Colours and the MapTable block. A header that cannot be opened and a field that holds no block
// both give 0, and the callers treat the two alike.
MM_HANDLE headerHandle(MM_IMAGE_HANDLE image, MM_HANDLE MM_IMAGE_HEADER::*field) {
    HeaderAccess h(image, MM_UNLOCK_READ);
    return h ? (*h).*field : 0;
}

// Runs `visit` on channel k's LUT inside one lock of the Colours block.
template <class F> bool withLut(MM_IMAGE_HANDLE image, uint32_t k, int32_t mode, F&& visit) {
    // The pointer given to visit is good only during the call, since the lock on the block ends
    // when this returns. False means that visit did not run.
    if (image == 0)
        return false;
    MM_HANDLE colours = headerHandle(image, &MM_IMAGE_HEADER::Colours);
    if (!colours)
        return false;
    // Counts whole tables only, so that the offset taken below stays inside the block. With three
    // tables, k = 2 starts two tables in, while k = 5 falls back to 0.
    uint32_t luts = MM_GetHandleSize(colours) / sizeof(MM_LUT);
    if (luts == 0)
        return false;
    if (k >= luts)
        k = 0;
    BlockAccess b(colours, mode);
    if (!b)
        return false;
    visit(reinterpret_cast<RGBQUAD*>(b.data() + sizeof(MM_LUT) * k));
    return true;
}

// Copies the three colours and leaves the fourth byte of each destination entry as it was. Reading
// a LUT therefore does not set that byte in the caller's array, and writing one keeps the byte
// stored in the block.
void copyColours(RGBQUAD* to, const RGBQUAD* from) {
    for (int i = 0; i < 256; ++i) {
        to[i].rgbBlue = from[i].rgbBlue;
        to[i].rgbGreen = from[i].rgbGreen;
        to[i].rgbRed = from[i].rgbRed;
    }
}

// Runs `visit` on the map record of the position's channel.
template <class F>
bool withMap(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int32_t mode, F&& visit) {
    if (image == 0)
        return false;
    // The channel is worked out from the position before the map block is locked. The bound below
    // then follows the same rule as in withLut.
    uint32_t k = channelOf(image, position);
    MM_HANDLE maps = headerHandle(image, &MM_IMAGE_HEADER::MapTable);
    if (!maps)
        return false;
    uint32_t records = MM_GetHandleSize(maps) / sizeof(MM_CHANNEL_MAP);
    if (records == 0)
        return false;
    if (k >= records)
        k = 0;
    BlockAccess b(maps, mode);
    if (!b)
        return false;
    // The visitor works on a local copy of the record, not on the block itself. In read mode
    // whatever it changes is dropped.
    MM_CHANNEL_MAP r;
    uint8_t* at = b.data() + sizeof r * k;
    std::memcpy(&r, at, sizeof r);
    visit(r);
    // The whole record goes back, not just the changed field. A visitor must therefore not change
    // the same record through another call, because this write would put the old values back over
    // it.
    if (mode != MM_UNLOCK_READ)
        std::memcpy(at, &r, sizeof r);
    return true;
}

// When no record is found the visitor does not run, so the variables it would fill keep what they
// held before. The getters below rely on this for their defaults.
template <class F> int32_t mapGet(MM_IMAGE_HANDLE image, const MM_VECTOR& position, F&& visit) {
    return guarded<int32_t>(
        0, [&]() -> int32_t { return withMap(image, position, MM_UNLOCK_READ, visit) ? 1 : 0; });
}

// Read, change and write back happen under one lock of the map block, so a setter that touches one
// field leaves the others of the record as they were.
template <class F> int32_t mapSet(MM_IMAGE_HANDLE image, const MM_VECTOR& position, F&& visit) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        return withMap(image, position, MM_UNLOCK_WRITTEN_LATER, visit) ? 1 : 0;
    });
}

// Channel pairing of the copies: the source channel that feeds each
// destination channel.
uint32_t pairedChannel(uint32_t i, uint32_t nd, uint32_t ns) {
    // With 3 destination and 3 source channels each takes its own counterpart. With 3 and 2 the
    // counts differ, so all three are fed from source channel 0.
    return nd == ns ? i : 0;
}

// Fits a display range copied from an image of another pixel type to the given type. Types without
// a case keep the range they came with.
void forceRange(int32_t type, MM_CHANNEL_MAP& r) {
    // Each bound is judged alone and replaced only when it lies outside 0 to top. For 12-bit grey,
    // a range of 100 to 65535 becomes 100 to 4095.
    auto clampTo = [&](double top) {
        if (r.MapMin < 0 || r.MapMin > top)
            r.MapMin = 0;
        if (r.MapMax < 0 || r.MapMax > top)
            r.MapMax = top;
    };
    switch (type) {
    case MM_8_BIT_BINARY:
        // Binary images get the fixed range 0 to 1, whatever was copied.
        r.MapMin = 0;
        r.MapMax = 1.0;
        break;
    case MM_8_BIT_GREY:
    case MM_32_BIT_GREY:
        clampTo(255);
        break;
    case MM_12_BIT_GREY:
        clampTo(4095);
        break;
    case MM_16_BIT_GREY:
        clampTo(65535);
        break;
    default:
        break;
    }
}

} // namespace

MM_HANDLE defaultImage() {
    return store().defaultImage;
}

} // namespace imagestore

using namespace imagestore;

// --- LUTs ---

extern "C" IMAGESTORE_API RGBQUAD* MM_GetChannelLUT(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                    RGBQUAD* out) {
    // Success returns the caller's own array, which must have room for 256 entries. A null result
    // means that nothing was copied into it.
    return guarded<RGBQUAD*>(nullptr, [&]() -> RGBQUAD* {
        if (!out)
            return nullptr;
        uint32_t k = channelOf(image, position);
        return withLut(image, k, MM_UNLOCK_READ, [&](RGBQUAD* lut) { copyColours(out, lut); })
                   ? out
                   : nullptr;
    });
}

extern "C" IMAGESTORE_API int32_t MM_SetChannelLUT(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                   const RGBQUAD* lut) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (!lut)
            return 0;
        uint32_t k = channelOf(image, position);
        return withLut(image, k, MM_UNLOCK_WRITTEN_NOW, [&](RGBQUAD* to) { copyColours(to, lut); });
    });
}

extern "C" IMAGESTORE_API RGBQUAD* MM_GetLUT(MM_IMAGE_HANDLE image, RGBQUAD* out) {
    return MM_GetChannelLUT(image, zeroVector(), out);
}

extern "C" IMAGESTORE_API int32_t MM_SetLUT(MM_IMAGE_HANDLE image, const RGBQUAD* lut) {
    return MM_SetChannelLUT(image, zeroVector(), lut);
}

// Copies channel by channel as pairedChannel matches them. Both images need a Colours block;
// without one the call sets lastError and returns 0 before anything is written.
extern "C" IMAGESTORE_API int32_t MM_CopyLUT(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (destination == 0 || source == 0)
            return 0;
        // One hold spans the check of the blocks, the channel counts and every copy, so they all
        // belong to the same call on the store.
        CallHold hold;
        if (!hold)
            return 0;
        if (!MM_GetColours(destination) || !MM_GetColours(source)) {
            store().lastError = 1;
            return 0;
        }
        uint32_t nd = channelCount(destination);
        uint32_t ns = channelCount(source);
        // The colours pass through this buffer so that the lock on the source has ended before the
        // destination is locked. The two are never held together, even when both handles name the
        // same image.
        RGBQUAD work[256];
        // A failure at channel i ends the call with 0, and the channels before i already have
        // their new colours.
        for (uint32_t i = 0; i < nd; ++i) {
            if (!withLut(source, pairedChannel(i, nd, ns), MM_UNLOCK_READ,
                         [&](RGBQUAD* lut) { std::memcpy(work, lut, sizeof work); }) ||
                !withLut(destination, i, MM_UNLOCK_WRITTEN_NOW,
                         [&](RGBQUAD* lut) { copyColours(lut, work); }))
                return 0;
        }
        return 1;
    });
}

extern "C" IMAGESTORE_API int32_t MM_LoadDefLUT(void) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        // A grey ramp: entry 128 has blue, green and red all at 128.
        RGBQUAD ramp[256];
        for (int i = 0; i < 256; ++i)
            ramp[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        MM_SetLUT(defaultImage(), ramp);
        return 1;
    });
}

// MM_CopyLUT takes the destination first, so this makes the image's LUTs the default ones.
// MM_CopyDefLUT passes the same two handles the other way round and gives the default LUTs to the
// image.
extern "C" IMAGESTORE_API int32_t MM_SetDefLUT(MM_IMAGE_HANDLE image) {
    return image == 0 ? 0 : MM_CopyLUT(defaultImage(), image);
}

extern "C" IMAGESTORE_API int32_t MM_CopyDefLUT(MM_IMAGE_HANDLE image) {
    return image == 0 ? 0 : MM_CopyLUT(image, defaultImage());
}

// --- the all-colours palette, bounded by its block ---

namespace {

// Gives the number of palette entries that may be read or written, and the block's handle through
// the pointer. 0 means there is no palette to work on, and the callers then fail.
uint32_t paletteEntries(MM_IMAGE_HANDLE image, MM_HANDLE* block) {
    int32_t count = MM_GetNumberOfColours(image);
    *block = MM_GetAllColours(image);
    if (count <= 0 || *block == 0)
        return 0;
    // The recorded count is not enough by itself, as the block may be smaller. A count of 300 with
    // a block of 1024 bytes gives 256 entries of 4 bytes.
    return std::min<uint32_t>(static_cast<uint32_t>(count), MM_GetHandleSize(*block) / 4);
}

} // namespace

// The caller's array must have room for as many entries as the image's number of colours, since no
// size is passed in.
extern "C" IMAGESTORE_API RGBQUAD* MM_GetAllLUT(MM_IMAGE_HANDLE image, RGBQUAD* out) {
    return guarded<RGBQUAD*>(nullptr, [&]() -> RGBQUAD* {
        MM_HANDLE block = 0;
        uint32_t n = paletteEntries(image, &block);
        if (!out || n == 0)
            return nullptr;
        BlockAccess b(block, MM_UNLOCK_READ);
        if (!b)
            return nullptr;
        // Unlike the channel LUTs, palette entries are copied whole, with their fourth byte.
        std::memcpy(out, b.data(), 4ull * n);
        return out;
    });
}

// Reads as many entries from the caller as the palette holds, so a shorter array would be read
// past its end.
extern "C" IMAGESTORE_API int32_t MM_SetAllLUT(MM_IMAGE_HANDLE image, const RGBQUAD* entries) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        MM_HANDLE block = 0;
        uint32_t n = paletteEntries(image, &block);
        if (!entries || n == 0)
            return 0;
        BlockAccess b(block, MM_UNLOCK_WRITTEN_NOW);
        if (!b)
            return 0;
        std::memcpy(b.data(), entries, 4ull * n);
        return 1;
    });
}

extern "C" IMAGESTORE_API int32_t MM_CopyAllLUT(MM_IMAGE_HANDLE destination,
                                                MM_IMAGE_HANDLE source) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        MM_HANDLE db = 0, sb = 0;
        uint32_t nd = paletteEntries(destination, &db);
        uint32_t ns = paletteEntries(source, &sb);
        if (nd == 0 || ns == 0) {
            store().lastError = 1;
            return 0;
        }
        // Sized for the destination, but only the entries both palettes have are filled and
        // written. With 10 in the destination and 4 in the source, the first 4 are replaced and
        // the other 6 stay.
        std::vector<RGBQUAD> work(nd);
        {
            // This scope ends the source lock before the destination's block is opened.
            BlockAccess s(sb, MM_UNLOCK_READ);
            if (!s)
                return 0;
            std::memcpy(work.data(), s.data(), 4ull * std::min(nd, ns));
        }
        BlockAccess d(db, MM_UNLOCK_WRITTEN_NOW);
        if (!d)
            return 0;
        std::memcpy(d.data(), work.data(), 4ull * std::min(nd, ns));
        return 1;
    });
}

// --- channel maps ---

extern "C" IMAGESTORE_API int32_t MM_GetChannelMapType(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    // A missing record also gives 0, so the result alone does not tell it from a stored type of 0.
    int32_t type = 0;
    mapGet(image, position, [&](MM_CHANNEL_MAP& r) { type = r.MapType; });
    return type;
}
extern "C" IMAGESTORE_API int32_t MM_SetChannelMapType(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                       int32_t type) {
    // The record keeps the type in 16 bits; a value outside that range is not stored as given.
    return mapSet(image, position,
                  [&](MM_CHANNEL_MAP& r) { r.MapType = static_cast<int16_t>(type); });
}
extern "C" IMAGESTORE_API int32_t MM_GetChannelMapMin(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                      double* out) {
    if (!out)
        return 0;
    return mapGet(image, position, [&](MM_CHANNEL_MAP& r) { *out = r.MapMin; });
}
extern "C" IMAGESTORE_API int32_t MM_GetChannelMapMax(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                      double* out) {
    if (!out)
        return 0;
    return mapGet(image, position, [&](MM_CHANNEL_MAP& r) { *out = r.MapMax; });
}
extern "C" IMAGESTORE_API int32_t MM_SetChannelMapMin(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                      double value) {
    // Stored as given, with no comparison to MapMax or to the range of the pixel type. Only
    // MM_Copy_Map fits ranges to a type.
    return mapSet(image, position, [&](MM_CHANNEL_MAP& r) { r.MapMin = value; });
}
extern "C" IMAGESTORE_API int32_t MM_SetChannelMapMax(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                      double value) {
    return mapSet(image, position, [&](MM_CHANNEL_MAP& r) { r.MapMax = value; });
}
extern "C" IMAGESTORE_API int32_t MM_GetChannelMapMinMax(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                         double* min, double* max) {
    if (!min || !max)
        return 0;
    // Both bounds come from one copy of the record, so they belong together. Two separate calls
    // could have a writer between them.
    return mapGet(image, position, [&](MM_CHANNEL_MAP& r) {
        *min = r.MapMin;
        *max = r.MapMax;
    });
}
extern "C" IMAGESTORE_API int32_t MM_GetChannelHistoMin(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                        double* out) {
    if (!out)
        return 0;
    return mapGet(image, position, [&](MM_CHANNEL_MAP& r) { *out = r.HistoMin; });
}
extern "C" IMAGESTORE_API int32_t MM_GetChannelHistoMax(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                        double* out) {
    if (!out)
        return 0;
    return mapGet(image, position, [&](MM_CHANNEL_MAP& r) { *out = r.HistoMax; });
}
extern "C" IMAGESTORE_API int32_t MM_SetChannelHistoMin(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                        double value) {
    return mapSet(image, position, [&](MM_CHANNEL_MAP& r) { r.HistoMin = value; });
}
extern "C" IMAGESTORE_API int32_t MM_SetChannelHistoMax(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                        double value) {
    return mapSet(image, position, [&](MM_CHANNEL_MAP& r) { r.HistoMax = value; });
}
extern "C" IMAGESTORE_API int32_t MM_GetChannelHistoMinMax(MM_IMAGE_HANDLE image,
                                                           MM_VECTOR position, double* min,
                                                           double* max) {
    if (!min || !max)
        return 0;
    if (!mapGet(image, position, [&](MM_CHANNEL_MAP& r) {
            *min = r.HistoMin;
            *max = r.HistoMax;
        }))
        return 0;
    // Here 0 can also mean an empty range: both outputs are filled, but min is not below max. A
    // record fresh from MM_SetMapTable holds 0 and 0 and so gives 0.
    return *min < *max ? 1 : 0;
}
extern "C" IMAGESTORE_API int32_t MM_SetChannelHistoMinMax(MM_IMAGE_HANDLE image,
                                                           MM_VECTOR position, double min,
                                                           double max) {
    // Both bounds go in with one write of the record, so a reader does not meet a new minimum
    // beside an old maximum.
    return mapSet(image, position, [&](MM_CHANNEL_MAP& r) {
        r.HistoMin = min;
        r.HistoMax = max;
    });
}
extern "C" IMAGESTORE_API int32_t MM_GetChannelMapCoefficient(MM_IMAGE_HANDLE image,
                                                              MM_VECTOR position, double* out) {
    if (!out)
        return 0;
    *out = 1.0;
    // If the lookup finds no record the result is 0, but the output still holds the 1.0 set above,
    // the same coefficient that MM_SetMapTable gives to new records.
    return mapGet(image, position, [&](MM_CHANNEL_MAP& r) { *out = r.MapCoefficient; });
}
extern "C" IMAGESTORE_API int32_t MM_SetChannelMapCoefficient(MM_IMAGE_HANDLE image,
                                                              MM_VECTOR position, double value) {
    return mapSet(image, position, [&](MM_CHANNEL_MAP& r) { r.MapCoefficient = value; });
}
extern "C" IMAGESTORE_API MM_HANDLE MM_GetChannelMap(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    // Stays 0 both when the channel has no lookup block and when it has no record.
    // MM_SetChannelMap tells the two apart by asking for the map table.
    MM_HANDLE map = 0;
    mapGet(image, position, [&](MM_CHANNEL_MAP& r) { map = r.Map; });
    return map;
}

// The new lookup block is made before the old one is freed.
extern "C" IMAGESTORE_API int32_t MM_SetChannelMap(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                   uint32_t size) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        MM_HANDLE old = MM_GetChannelMap(image, position);
        // A block of the wanted size stays, contents included. Size 0 for a channel without a
        // block also ends here, and succeeds only if the image has a map table.
        if ((old ? MM_GetHandleSize(old) : 0) == size)
            return MM_GetMapTable(image) ? 1 : 0;
        MM_HANDLE made = 0;
        // Size 0 allocates nothing: made stays 0, and the record is then cleared of its block.
        if (size != 0 && (made = MM_Alloc(size, image)) == 0)
            return 0;
        bool ok = withMap(image, position, MM_UNLOCK_WRITTEN_NOW,
                          [&](MM_CHANNEL_MAP& r) { r.Map = made; });
        if (!ok) {
            // No record names the new block yet, so it has to be freed here or nothing would lead
            // to it any more.
            if (made)
                MM_Free(made);
            return 0;
        }
        // Freed only once the record names the new block, so the record does not point to a freed
        // one in between. The old contents are not carried over.
        if (old)
            MM_Free(old);
        return 1;
    });
}

extern "C" IMAGESTORE_API int32_t MM_GetMapType(MM_IMAGE_HANDLE image) {
    return MM_GetChannelMapType(image, zeroVector());
}
extern "C" IMAGESTORE_API int32_t MM_SetMapType(MM_IMAGE_HANDLE image, int32_t type) {
    return MM_SetChannelMapType(image, zeroVector(), type);
}
extern "C" IMAGESTORE_API double MM_GetMapMin(MM_IMAGE_HANDLE image) {
    double v = 0.0;
    // Returns 0.0 for a failed lookup as well as for a stored 0.0. Callers that must tell them
    // apart use MM_GetMapMin_ptr, whose result reports the failure.
    return MM_GetChannelMapMin(image, zeroVector(), &v) ? v : 0.0;
}
extern "C" IMAGESTORE_API double MM_GetMapMax(MM_IMAGE_HANDLE image) {
    double v = 0.0;
    return MM_GetChannelMapMax(image, zeroVector(), &v) ? v : 0.0;
}
extern "C" IMAGESTORE_API int32_t MM_GetMapMin_ptr(MM_IMAGE_HANDLE image, double* out) {
    return MM_GetChannelMapMin(image, zeroVector(), out);
}
extern "C" IMAGESTORE_API int32_t MM_GetMapMax_ptr(MM_IMAGE_HANDLE image, double* out) {
    return MM_GetChannelMapMax(image, zeroVector(), out);
}
extern "C" IMAGESTORE_API int32_t MM_SetMapMin(MM_IMAGE_HANDLE image, double value) {
    return MM_SetChannelMapMin(image, zeroVector(), value);
}
extern "C" IMAGESTORE_API int32_t MM_SetMapMax(MM_IMAGE_HANDLE image, double value) {
    return MM_SetChannelMapMax(image, zeroVector(), value);
}
extern "C" IMAGESTORE_API int32_t MM_GetMapMinMax_ptr(MM_IMAGE_HANDLE image, double* min,
                                                      double* max) {
    return MM_GetChannelMapMinMax(image, zeroVector(), min, max);
}
extern "C" IMAGESTORE_API MM_HANDLE MM_GetMap(MM_IMAGE_HANDLE image) {
    return MM_GetChannelMap(image, zeroVector());
}
extern "C" IMAGESTORE_API int32_t MM_SetMap(MM_IMAGE_HANDLE image, uint32_t size) {
    return MM_SetChannelMap(image, zeroVector(), size);
}

// When the new table cannot be made the old one stays.
extern "C" IMAGESTORE_API int32_t MM_SetMapTable(MM_IMAGE_HANDLE image, uint32_t count) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        // Keeps the size in bytes, worked out below as count times the record size, within 32
        // bits.
        if (image == 0 || count > 0xFFFFFFFFu / sizeof(MM_CHANNEL_MAP))
            return 0;
        MM_HANDLE old = MM_GetMapTable(image);
        uint32_t oldSize = old ? MM_GetHandleSize(old) : 0;
        if (old && oldSize == count * sizeof(MM_CHANNEL_MAP))
            return 1;
        // A table has at least one record, because withMap finds nothing in an empty one and falls
        // back to record 0 for channels past the end.
        if (count == 0)
            count = 1;
        uint32_t size = count * static_cast<uint32_t>(sizeof(MM_CHANNEL_MAP));
        // Writes default records first and lays the old contents over them. Growing from 2 to 5
        // records keeps 0 and 1 and gives 2 to 4 the defaults; shrinking from 5 to 2 keeps the
        // first two.
        auto fill = [&](uint8_t* to) {
            MM_CHANNEL_MAP fresh{};
            // The remaining fields of a new record stay zero; only the coefficient needs another
            // start value.
            fresh.MapCoefficient = 1.0;
            for (uint32_t i = 0; i < count; ++i)
                std::memcpy(to + sizeof fresh * i, &fresh, sizeof fresh);
            if (BlockAccess o{old}; o)
                std::memcpy(to, o.data(), std::min(size, oldSize));
        };
        // The last callback puts the new handle into the header, and its result tells replaceBlock
        // whether the header could be opened for that.
        return replaceBlock(image, old, size, fill, [&](MM_HANDLE made) {
            HeaderAccess h(image, MM_UNLOCK_WRITTEN_NOW);
            if (h)
                h->MapTable = made;
            return static_cast<bool>(h);
        });
    });
}

extern "C" IMAGESTORE_API int32_t MM_Copy_Map(MM_IMAGE_HANDLE destination, MM_IMAGE_HANDLE source) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (destination == 0 || source == 0)
            return 0;
        CallHold hold;
        if (!hold)
            return 0;
        uint32_t nd = channelCount(destination);
        uint32_t ns = channelCount(source);
        int32_t dtype = MM_GetImageType(destination);
        bool typesDiffer = dtype != MM_GetImageType(source);
        int32_t sdim = MM_GetChannelDim(source);
        int32_t ddim = MM_GetChannelDim(destination);
        for (uint32_t i = 0; i < nd; ++i) {
            MM_VECTOR sp{}, dp{};
            // A channel dimension below 2 means that no entry of the position stands for the
            // channel. The position then stays all zero for every i.
            if (sdim >= 2)
                sp.Position[sdim] = pairedChannel(i, nd, ns);
            if (ddim >= 2)
                dp.Position[ddim] = i;
            // Holds the source's record after its lock has ended, so that the destination's block
            // can be locked on its own.
            MM_CHANNEL_MAP from{};
            if (!withMap(source, sp, MM_UNLOCK_READ, [&](MM_CHANNEL_MAP& r) { from = r; }))
                return 0;
            // Takes over the type, range and coefficient only. The histogram bounds, the name and
            // the lookup block are not copied from the source.
            if (!withMap(destination, dp, MM_UNLOCK_WRITTEN_LATER, [&](MM_CHANNEL_MAP& r) {
                    r.MapType = from.MapType;
                    r.MapMin = from.MapMin;
                    r.MapMax = from.MapMax;
                    r.MapCoefficient = from.MapCoefficient;
                    // From a 16-bit to an 8-bit grey image, a maximum of 65535 becomes 255.
                    // Between equal types the range is taken as it is.
                    if (typesDiffer)
                        forceRange(dtype, r);
                }))
                return 0;
            // Drops the destination channel's lookup block. This has to come after withMap: done
            // inside the visitor, its change would be undone when the record is written back with
            // the old handle.
            MM_SetChannelMap(destination, dp, 0);
        }
        return 1;
    });
}

// --- channel names ---

extern "C" IMAGESTORE_API int32_t MM_GetChannelName(MM_IMAGE_HANDLE image, int32_t channel,
                                                    char* out) {
    if (!out)
        return 0;
    // Emptied before the lookup, so a failed call leaves a valid empty string.
    out[0] = 0;
    MM_VECTOR p{};
    int32_t c = MM_GetChannelDim(image);
    // A negative channel, or an image without a channel entry, leaves the position at zero instead
    // of failing.
    if (c >= 2 && c <= 9 && channel >= 0)
        p.Position[c] = static_cast<uint32_t>(channel);
    return mapGet(image, p, [&](MM_CHANNEL_MAP& r) {
        // The caller's buffer needs 32 bytes: up to 31 characters and the closing zero, which is
        // set here whether or not the stored name has one.
        std::memcpy(out, r.Name, 31);
        out[31] = 0;
    });
}

extern "C" IMAGESTORE_API int32_t MM_SetChannelName(MM_IMAGE_HANDLE image, int32_t channel,
                                                    const char* text) {
    if (!text)
        return 0;
    MM_VECTOR p{};
    int32_t c = MM_GetChannelDim(image);
    if (c >= 2 && c <= 9 && channel >= 0)
        p.Position[c] = static_cast<uint32_t>(channel);
    return mapSet(image, p, [&](MM_CHANNEL_MAP& r) {
        // Clears the whole field first, so that a shorter name leaves no tail of a longer one
        // behind it.
        std::memset(r.Name, 0, sizeof r.Name);
        // Longer text is cut to the field. Text that fills it is stored without a closing zero,
        // which is why MM_GetChannelName adds its own.
        std::memcpy(r.Name, text, strnlen(text, sizeof r.Name));
    });
}

// Looking through view images to their sources, the dependency test that
// deletion uses, and a constructor's size recomputation.
#include "leaf_moves.h"
#include "views.h"

#include <cctype>
#include <cfloat>
#include <cstring>
#include <vector>

namespace imagestore {

namespace {

// Finds the source image and source position behind a leaf of a view. A selector holds one record
// per leaf; a constructor holds a list of records per channel, each placing a source at an offset,
// and the time range decides between them. The same records tell whether a view uses an image and
// how large a constructor has to be. Bounds are checked for dimensions 2 to 9 only, as positions 0
// and 1 pass through to the source unchanged.
bool inside(const MM_VECTOR& sizes, const MM_VECTOR& position) {
    for (int d = 2; d < 10; ++d)
        if (position.Position[d] >= sizes.Position[d])
            return false;
    return true;
}

// Reads the channel's entry in the root, a table of 4-byte handles: channel 3 lies at byte 12. The
// result is 0 for a channel out of range, a root that cannot be read or is too small, and a
// channel without a list.
MM_HANDLE listBlock(MM_IMAGE_HANDLE constructor, uint32_t channel) {
    if (channel >= kConstructorChannels)
        return 0;
    MM_HANDLE root = MM_GetDataRoot(constructor);
    BlockAccess r(root, MM_UNLOCK_READ);
    if (!r || MM_GetHandleSize(root) < 4 * kConstructorChannels)
        return 0;
    MM_HANDLE h;
    std::memcpy(&h, r.data() + 4ull * channel, 4);
    return h;
}

// The records of a channel list, up to its end mark.
std::vector<ConstructorRecord> readList(MM_IMAGE_HANDLE constructor, uint32_t channel) {
    std::vector<ConstructorRecord> out;
    MM_HANDLE h = listBlock(constructor, channel);
    BlockAccess b(h, MM_UNLOCK_READ);
    if (!b || MM_GetHandleSize(h) < kListBlockSize)
        return out;
    for (uint32_t i = 0; i < kMaxConstructorRecords; ++i) {
        ConstructorRecord r;
        std::memcpy(&r, b.data() + i * sizeof r, sizeof r);
        if (r.source == 0)
            break;
        out.push_back(r);
    }
    return out;
}

// Goes by the first four letters in either case, so "Time" and "time point" both count; a name
// left empty does not.
bool isTimeDimension(MM_IMAGE_HANDLE image, int d) {
    char name[64] = "";
    MM_GetDimName(image, d, name);
    return strncasecmp(name, "time", 4) == 0;
}

enum class Time { Before, Inside, After };

// The highest time dimension that places the position outside the range decides. With offset 10
// and size 5 the range is 10 to 14: 9 is Before, 15 is After. A source without a time dimension
// gives Inside.
Time compareTimeRange(const MM_VECTOR& position, const ConstructorRecord& r) {
    for (int d = 9; d >= 2; --d) {
        if (!isTimeDimension(r.source, d))
            continue;
        uint64_t first = r.offset.Position[d];
        uint64_t last = first + r.size.Position[d] - 1;
        if (position.Position[d] < first)
            return Time::Before;
        if (position.Position[d] > last)
            return Time::After;
    }
    return Time::Inside;
}

} // namespace

bool resolveSelectorLeaf(MM_IMAGE_HANDLE selector, const MM_VECTOR& position,
                         MM_IMAGE_HANDLE* source, MM_VECTOR* sourcePosition) {
    MM_VECTOR sizes{};
    if (!MM_InitBoundaries(selector, &sizes, nullptr) || !inside(sizes, position))
        return false;
    MM_LEAF_RECORD leaf{};
    if (!readLeafRecord(MM_GetDataRoot(selector), MM_CalculateVectorIndex(position, sizes), &leaf))
        return false;
    // A selector's leaf records hold SelectorRecord data in the same bytes. Source 0 means the
    // leaf shows nothing, and the outputs stay untouched.
    SelectorRecord r;
    std::memcpy(&r, &leaf, sizeof r);
    if (r.source == 0)
        return false;
    *source = r.source;
    *sourcePosition = r.position;
    sourcePosition->Position[0] = position.Position[0];
    sourcePosition->Position[1] = position.Position[1];
    return true;
}

bool resolveConstructorLeaf(MM_IMAGE_HANDLE constructor, const MM_VECTOR& position,
                            MM_IMAGE_HANDLE* source, MM_VECTOR* sourcePosition) {
    MM_VECTOR sizes{};
    if (!MM_InitBoundaries(constructor, &sizes, nullptr) || !inside(sizes, position))
        return false;
    std::vector<ConstructorRecord> list = readList(constructor, position.Position[2]);
    if (list.empty())
        return false;
    const ConstructorRecord* chosen = &list[0];
    // The last record that does not start after the position wins, else the first. With ranges 0
    // to 4 and 10 to 14, position 7 is Before the second, so the first is kept and a gap shows the
    // earlier source.
    for (size_t i = 1; i < list.size(); ++i)
        if (compareTimeRange(position, list[i]) != Time::Before)
            chosen = &list[i];
    MM_VECTOR p{};
    for (int d = 2; d < 10; ++d) {
        uint32_t o = chosen->offset.Position[d];
        // Unsigned subtraction would wrap below the offset: position 7 with offset 10 gives 0
        // here.
        p.Position[d] = position.Position[d] > o ? position.Position[d] - o : 0;
    }
    MM_VECTOR sourceSizes{};
    MM_NDROI range{};
    if (!MM_InitBoundaries(chosen->source, &sourceSizes, &range))
        return false;
    MM_ClipVector(&p, &range);
    // Set after the clipping, which therefore sees 0 in both and cannot change the caller's
    // values.
    p.Position[0] = position.Position[0];
    p.Position[1] = position.Position[1];
    *source = chosen->source;
    *sourcePosition = p;
    return true;
}

bool resolveViewLeaf(MM_IMAGE_HANDLE view, const MM_VECTOR& position, MM_IMAGE_HANDLE* source,
                     MM_VECTOR* sourcePosition) {
    if (isSelectorImage(view))
        return resolveSelectorLeaf(view, position, source, sourcePosition);
    if (isConstructorImage(view))
        return resolveConstructorLeaf(view, position, source, sourcePosition);
    return false;
}

// Looks at the view's own records only; a source that is itself a view is not followed further.
bool dependsOnImage(MM_IMAGE_HANDLE view, MM_IMAGE_HANDLE image) {
    if (image == 0 || view == image)
        return false;
    MM_VECTOR sizes{};
    if (!MM_InitBoundaries(view, &sizes, nullptr))
        return false;
    if (isConstructorImage(view)) {
        // Every channel counts: an empty list ends nothing.
        uint32_t channels = std::min(sizes.Position[2], kConstructorChannels);
        for (uint32_t k = 0; k < channels; ++k)
            for (const ConstructorRecord& r : readList(view, k))
                if (r.source == image)
                    return true;
        return false;
    }
    if (!isAnySelector(view))
        return false;
    MM_HANDLE root = MM_GetDataRoot(view);
    uint32_t count = MM_CalculateVectorLength(sizes);
    for (uint32_t n = 0; n < count; ++n) {
        MM_LEAF_RECORD r{};
        // Masking off the block number leaves the slot's handle, which is compared with the
        // image's.
        if (readLeafRecord(root, n, &r) && r.Data != 0 && (r.Data & ~MM_BLOCK_MASK) == image)
            return true;
    }
    return false;
}

bool recomputeConstructorSizes(MM_IMAGE_HANDLE constructor) {
    if (!isConstructorImage(constructor))
        return false;
    MM_VECTOR sizes{};
    if (!MM_InitBoundaries(constructor, &sizes, nullptr))
        return false;
    MM_VECTOR grown = sizes;
    // Starting from 1 rather than the present sizes lets a dimension shrink once a source is gone.
    for (int d = 3; d < 10; ++d)
        grown.Position[d] = 1;
    for (uint32_t k = 0; k < kConstructorChannels; ++k) {
        MM_HANDLE h = listBlock(constructor, k);
        if (!h)
            break;
        BlockAccess b(h, MM_UNLOCK_WRITTEN_NOW);
        if (!b || MM_GetHandleSize(h) < kListBlockSize)
            return false;
        // Records of images no longer listed leave the list; the others
        // move up, so a deleted image never hides a later one.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < kMaxConstructorRecords; ++i) {
            ConstructorRecord r;
            std::memcpy(&r, b.data() + i * sizeof r, sizeof r);
            if (r.source == 0)
                break;
            if (!MM_IsValidImageHandle(r.source))
                continue;
            // The size is read afresh and stored back with the record, so later time comparisons
            // use it. Offset 10 and size 5 need an extent of 15.
            MM_InitBoundaries(r.source, &r.size, nullptr);
            for (int d = 3; d < 10; ++d)
                grown.Position[d] =
                    std::max(grown.Position[d], r.offset.Position[d] + r.size.Position[d]);
            // kept never exceeds i, so moving up in place overwrites no record still to be read.
            std::memcpy(b.data() + kept++ * sizeof r, &r, sizeof r);
        }
        // Clears the old copies behind the moved records: if the second of three goes, the third
        // moves to index 1 and index 2 is zeroed.
        for (uint32_t i = kept; i <= kMaxConstructorRecords; ++i)
            std::memset(b.data() + i * sizeof(ConstructorRecord), 0, sizeof(ConstructorRecord));
    }
    // Reached only after the walk over the channels, so a false return leaves the sizes alone,
    // though earlier lists may already be compacted.
    for (int d = 3; d < 10; ++d)
        MM_SetSize(constructor, d, grown.Position[d]);
    return true;
}

void copyChannelLook(MM_IMAGE_HANDLE view, const MM_VECTOR& viewPosition, MM_IMAGE_HANDLE source,
                     const MM_VECTOR& sourcePosition) {
    RGBQUAD lut[256];
    if (MM_GetChannelLUT(source, sourcePosition, lut))
        MM_SetChannelLUT(view, viewPosition, lut);
    MM_SetChannelMapType(view, viewPosition, MM_GetChannelMapType(source, sourcePosition));
    double v = 0;
    if (MM_GetChannelMapMin(source, sourcePosition, &v))
        MM_SetChannelMapMin(view, viewPosition, v);
    if (MM_GetChannelMapMax(source, sourcePosition, &v))
        MM_SetChannelMapMax(view, viewPosition, v);
    if (MM_GetChannelMapCoefficient(source, sourcePosition, &v))
        MM_SetChannelMapCoefficient(view, viewPosition, v);
    // A minimum above the maximum is an empty range, which the first value compared with it
    // replaces at both ends.
    MM_SetChannelHistoMin(view, viewPosition, DBL_MAX);
    MM_SetChannelHistoMax(view, viewPosition, -DBL_MAX);
    MM_SetChannelMap(view, viewPosition, 0);
}

} // namespace imagestore

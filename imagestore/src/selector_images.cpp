// Selector images: views of chosen leaves of a source image, by index
// ranges or by intervals. Each record names the source and the position
// in it; the source is only ever read.
#include "leaf_moves.h"
#include "views.h"

#include <cstring>
#include <vector>

namespace imagestore {

namespace {

// Per dimension 2..9 the source index of every selector index.
using IndexLists = std::vector<uint32_t>[10];

bool writeSelectorRecords(MM_IMAGE_HANDLE view, MM_HANDLE root, MM_IMAGE_HANDLE source,
                          const MM_VECTOR& sizes, const IndexLists& lists) {
    uint32_t count = MM_CalculateVectorLength(sizes);
    return forEachPosition(sizes, [&](const MM_VECTOR& p) {
        SelectorRecord r{};
        r.source = source;
        r.selector = view;
        for (int d = 2; d < 10; ++d)
            r.position.Position[d] = lists[d][p.Position[d]];
        uint32_t n = MM_CalculateVectorIndex(p, sizes);
        relayProgressPercent(0, static_cast<int16_t>(uint64_t(n) * 100 / count));
        MM_LEAF_RECORD leaf;
        std::memcpy(&leaf, &r, sizeof leaf);
        return writeLeafRecord(root, n, leaf);
    });
}

// Channel dimension, header, LUT and maps of a new selector from its
// source: each selector channel takes the look of the source channel it
// shows.
void finishSelector(MM_IMAGE_HANDLE view, MM_IMAGE_HANDLE source, const IndexLists& lists) {
    int32_t c = static_cast<int16_t>(MM_GetChannelDim(source));
    MM_SetChannelDim(view, c > 1 ? c : -1);
    MM_CopyHeader(view, source);
    if (c > 1 && c < 10) {
        for (uint32_t j = 0; j < lists[c].size(); ++j) {
            MM_VECTOR vp{}, sp{};
            vp.Position[c] = j;
            sp.Position[c] = lists[c][j];
            copyChannelLook(view, vp, source, sp);
        }
    } else {
        MM_CopyLUT(view, source);
    }
}

MM_IMAGE_HANDLE makeSelector(MM_IMAGE_HANDLE source, const IndexLists& lists) {
    MM_VECTOR sizes{};
    if (!MM_IsValidImageHandle(source) || !MM_InitBoundaries(source, &sizes, nullptr))
        return 0;
    for (int d = 2; d < 10; ++d)
        sizes.Position[d] = static_cast<uint32_t>(lists[d].size());
    ViewLayout layout{"Selector", MM_SELECTOR_TAG, sizes, MM_GetImageType(source)};
    return createView(
        layout,
        [&](MM_IMAGE_HANDLE view, MM_HANDLE root) {
            return writeSelectorRecords(view, root, source, sizes, lists);
        },
        [&](MM_IMAGE_HANDLE view) { finishSelector(view, source, lists); });
}

// Ranges must lie inside the source. Where every range covers the same
// indices of a dimension, the selector shows them once; where they differ,
// the ranges follow one another in their order.
MM_IMAGE_HANDLE createNDSelector(MM_IMAGE_HANDLE source, const MM_NDROI* ranges, uint32_t count) {
    MM_VECTOR sizes{};
    if (!ranges || count == 0 || !MM_IsValidImageHandle(source) ||
        !MM_InitBoundaries(source, &sizes, nullptr))
        return 0;
    if (sizes.Position[0] > kMaxViewPlane || sizes.Position[1] > kMaxViewPlane)
        return 0;
    IndexLists lists;
    for (int d = 2; d < 10; ++d) {
        bool same = true;
        for (uint32_t r = 0; r < count; ++r) {
            uint32_t a = ranges[r].v_StartIndex.Position[d];
            uint32_t b = ranges[r].v_EndIndex.Position[d];
            if (a > b || b >= sizes.Position[d])
                return 0;
            same = same && a == ranges[0].v_StartIndex.Position[d] &&
                   b == ranges[0].v_EndIndex.Position[d];
        }
        for (uint32_t r = 0; r < (same ? 1 : count); ++r)
            for (uint32_t i = ranges[r].v_StartIndex.Position[d];
                 i <= ranges[r].v_EndIndex.Position[d]; ++i)
                lists[d].push_back(i);
    }
    return makeSelector(source, lists);
}

MM_IMAGE_HANDLE createIntervalSelector(MM_IMAGE_HANDLE source, const MM_NDROI* range,
                                       const MM_VECTOR* interval) {
    MM_VECTOR sizes{};
    if (!range || !interval || !MM_IsValidImageHandle(source) ||
        !MM_InitBoundaries(source, &sizes, nullptr))
        return 0;
    if (sizes.Position[0] > kMaxViewPlane || sizes.Position[1] > kMaxViewPlane)
        return 0;
    IndexLists lists;
    for (int d = 2; d < 10; ++d) {
        uint32_t a = range->v_StartIndex.Position[d];
        uint32_t b = range->v_EndIndex.Position[d];
        uint32_t k = interval->Position[d];
        if (k == 0 || a > b || b >= sizes.Position[d])
            return 0;
        for (uint64_t i = a; i <= b; i += k)
            lists[d].push_back(static_cast<uint32_t>(i));
    }
    return makeSelector(source, lists);
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateNDSelector(MM_IMAGE_HANDLE source,
                                                              const MM_NDROI* ranges,
                                                              uint32_t rangeCount) {
    return guarded<MM_IMAGE_HANDLE>(0,
                                    [&] { return createNDSelector(source, ranges, rangeCount); });
}

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CreateNDIntervalSelector(MM_IMAGE_HANDLE source,
                                                                      const MM_NDROI* range,
                                                                      const MM_VECTOR* interval) {
    return guarded<MM_IMAGE_HANDLE>(
        0, [&] { return createIntervalSelector(source, range, interval); });
}

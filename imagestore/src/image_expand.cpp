// Expanding: an image's leaves are re-laid for new sizes, the leaves that
// fall inside the old sizes keep their place in the new layout and the
// others are made new. The new index is filled beside the old one; only a
// complete fill replaces it.
#include "leaf_moves.h"

#include <vector>

namespace imagestore {

namespace {

// Re-lays an image's leaf index for new sizes, keeping the leaves both layouts share. One Fill
// carries each job: fillIndex reads the old index, writes the new one and notes which leaves it
// made and which old records it reused; giveBack frees the made ones when a step fails.
// expandImage checks the sizes, waits for the allocation thread, fills, commits the new index and
// then releases the old layout. The MM_Add exports run the same fill on two roots the caller
// passes, and commit nothing.
struct Fill {
    MM_IMAGE_HANDLE image;
    uint32_t bytesPerPixel;
    MM_HANDLE oldRoot;
    MM_HANDLE newRoot;
    MM_VECTOR oldSizes;
    MM_VECTOR start;
    MM_VECTOR newSizes;
    bool defoliated;
    std::vector<MM_HANDLE> made;
    std::vector<uint32_t> taken; // old indices whose leaves moved
};

// Fills the new records of the positions that agree with `from` above
// `depth` (all of them for depth 9). Leaves it makes are noted, so a
// failure can give them back.
bool fillIndex(Fill& f, const MM_VECTOR& from, int32_t depth) {
    // Tested here as well as in expandImage because the exported fills arrive with a caller's
    // depth. Depth 1 fixes positions 2 to 9 and fills one record; depth 9 fixes none, so `from` is
    // not read.
    if (depth < 1 || depth > 9 || refusedPixelType(MM_GetImageType(f.image)))
        return false;
    MM_VECTOR span = f.newSizes;
    for (int d = 2; d < 10; ++d) {
        if (d > depth) {
            if (from.Position[d] >= f.newSizes.Position[d])
                return false;
            // A size of 1 walks a fixed position once, and its real value is put in from `from`
            // below. With depth 3 and sizes 5 and 4 in positions 2 and 3, 5 * 4 = 20 records are
            // filled.
            span.Position[d] = 1;
        }
    }
    uint32_t leafBytes = f.oldSizes.Position[0] * f.oldSizes.Position[1] * f.bytesPerPixel;
    return forEachPosition(span, [&](const MM_VECTOR& q) {
        MM_VECTOR p = q;
        for (int d = depth + 1; d < 10; ++d)
            p.Position[d] = from.Position[d];
        MM_VECTOR o{};
        MM_LEAF_RECORD r{};
        // Without an old counterpart r stays zeroed, so the test on Data below covers new
        // positions and old records without a leaf alike.
        if (insideAt(f.oldSizes, f.start, p, &o)) {
            uint32_t oldIndex = MM_CalculateVectorIndex(o, f.oldSizes);
            if (!readLeafRecord(f.oldRoot, oldIndex, &r))
                return false;
            // The whole record is copied on, so for now both indexes name this leaf. The old index
            // is only read here, which keeps it usable if a later position fails.
            if (r.Data)
                f.taken.push_back(oldIndex);
        }
        // A leaf that was never made (its allocation was stopped) is made
        // now like a new one: the expanded image has every leaf.
        if (r.Data == 0) {
            r = MM_LEAF_RECORD{};
            r.Data =
                f.defoliated ? MM_AllocNewLeaf(leafBytes, f.image) : MM_Alloc(leafBytes, f.image);
            if (!r.Data)
                return false;
            // Noted before the record is written, so that a failing write still leaves the leaf
            // where giveBack finds it.
            f.made.push_back(r.Data);
            MM_InitLeafStamp(&r, p);
        }
        return writeLeafRecord(f.newRoot, MM_CalculateVectorIndex(p, f.newSizes), r);
    });
}

// Frees only the leaves this fill made; moved ones still belong to the old index. Emptying the
// list keeps a second call from freeing them twice.
void giveBack(Fill& f) {
    for (MM_HANDLE h : f.made)
        MM_Free(h);
    f.made.clear();
}

// The exported fill: moved records leave the old index, as its callers
// then free the old index with its remaining leaves.
int32_t addLeaves(Fill& f, const MM_VECTOR& from, int32_t depth) {
    VolumeGuard v;
    if (!v || !leafSizesValid(f.oldSizes) || !leafSizesValid(f.newSizes))
        return 0;
    if (!fillIndex(f, from, depth)) {
        giveBack(f);
        return 0;
    }
    // Runs only after a complete fill. Left in place, these records would let the caller free
    // leaves that the new index now names.
    for (uint32_t n : f.taken) {
        MM_LEAF_RECORD r{};
        if (readLeafRecord(f.oldRoot, n, &r)) {
            r = MM_LEAF_RECORD{};
            writeLeafRecord(f.oldRoot, n, r);
        }
    }
    return 1;
}

int32_t expandImage(MM_IMAGE_HANDLE image, const MM_VECTOR& start, const MM_VECTOR& newSizes,
                    bool defoliated) {
    if (!holdsOwnLeaves(image) || refusedPixelType(MM_GetImageType(image)))
        return 0;
    MM_VECTOR oldSizes{};
    if (!MM_InitBoundaries(image, &oldSizes, nullptr) || !leafSizesValid(newSizes))
        return 0;
    // Planes keep their size: the kept leaves are not re-cut.
    if (newSizes.Position[0] != oldSizes.Position[0] ||
        newSizes.Position[1] != oldSizes.Position[1])
        return 0;
    uint32_t oldCount = MM_CalculateVectorLength(oldSizes);
    uint32_t newCount = MM_CalculateVectorLength(newSizes);
    // Equal counts do not prove equal layouts: 2 by 3 and 3 by 2 leaves both give 6, so the single
    // sizes are compared too.
    bool same = newCount == oldCount;
    for (int d = 2; d < 10; ++d)
        same = same && newSizes.Position[d] == oldSizes.Position[d];
    if (same)
        return 1;
    // The allocation thread fills the old index; it ends before that index
    // is replaced.
    if (!waitForAllocationEnd(image))
        return 0;
    MM_HANDLE newRoot = MM_AllocRoot(newSizes, image);
    if (!newRoot)
        return 0;
    VolumeGuard v;
    // The values must follow the member order of Fill: the two roots share a type, as do the three
    // vectors, so a swap would still compile.
    Fill f{image,
           bytesPerPixel(MM_GetImageType(image)),
           MM_GetDataRoot(image),
           newRoot,
           oldSizes,
           start,
           newSizes,
           defoliated,
           {},
           {}};
    // The order counts: the commit is tried only after a complete fill. On failure the made leaves
    // go by handle and then the index alone, since it also names leaves the old layout still owns.
    if (!v || !fillIndex(f, MM_VECTOR{}, 9) || !commitLayout(image, newSizes, newRoot)) {
        giveBack(f);
        freeIndexOnly(newRoot, newCount);
        return 0;
    }
    // Must follow the commit, as until then the image still rests on the old index. f.taken plays
    // no part here; it serves addLeaves.
    releaseOldLayout(f.oldRoot, oldSizes, start, newSizes);
    return 1;
}

Fill exportedFill(MM_IMAGE_HANDLE image, int32_t bytesPerPixel, MM_HANDLE oldRoot,
                  MM_HANDLE newRoot, const MM_VECTOR& oldSizes, const MM_VECTOR& start,
                  const MM_VECTOR& newSizes, bool defoliated) {
    return Fill{image,    static_cast<uint32_t>(bytesPerPixel),
                oldRoot,  newRoot,
                oldSizes, start,
                newSizes, defoliated,
                {},       {}};
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_ExpandImage(MM_IMAGE_HANDLE image, MM_VECTOR start,
                                                 MM_VECTOR newSizes) {
    return guarded<int32_t>(0, [&] { return expandImage(image, start, newSizes, false); });
}

extern "C" IMAGESTORE_API int32_t MM_ExpandImage_ptr(MM_IMAGE_HANDLE image, const MM_VECTOR* start,
                                                     const MM_VECTOR* newSizes) {
    return start && newSizes ? MM_ExpandImage(image, *start, *newSizes) : 0;
}

// Differs from MM_ExpandImage only in the flag, which makes fillIndex get new leaves from
// MM_AllocNewLeaf instead of MM_Alloc.
extern "C" IMAGESTORE_API int32_t MM_ExpandDefoliatedImage(MM_IMAGE_HANDLE image, MM_VECTOR start,
                                                           MM_VECTOR newSizes) {
    return guarded<int32_t>(0, [&] { return expandImage(image, start, newSizes, true); });
}

extern "C" IMAGESTORE_API int32_t MM_ExpandDefoliatedImage_ptr(MM_IMAGE_HANDLE image,
                                                               const MM_VECTOR* start,
                                                               const MM_VECTOR* newSizes) {
    return start && newSizes ? MM_ExpandDefoliatedImage(image, *start, *newSizes) : 0;
}

// Fills the part of the new index that newPosition and depth select. The unnamed vector is
// accepted but ignored.
extern "C" IMAGESTORE_API int32_t MM_AddLeaf(MM_IMAGE_HANDLE image, int32_t bytesPerPixel,
                                             MM_HANDLE oldRoot, MM_HANDLE newRoot, MM_VECTOR,
                                             MM_VECTOR oldSizes, MM_VECTOR start,
                                             MM_VECTOR newPosition, MM_VECTOR newSizes,
                                             int32_t depth) {
    return guarded<int32_t>(0, [&] {
        Fill f =
            exportedFill(image, bytesPerPixel, oldRoot, newRoot, oldSizes, start, newSizes, false);
        return addLeaves(f, newPosition, depth);
    });
}

extern "C" IMAGESTORE_API int32_t MM_AddLeaves(MM_IMAGE_HANDLE image, MM_HANDLE oldRoot,
                                               MM_HANDLE newRoot, MM_VECTOR oldSizes,
                                               MM_VECTOR start, MM_VECTOR newSizes) {
    return guarded<int32_t>(0, [&] {
        Fill f = exportedFill(image, int32_t(bytesPerPixel(MM_GetImageType(image))), oldRoot,
                              newRoot, oldSizes, start, newSizes, false);
        return addLeaves(f, MM_VECTOR{}, 9);
    });
}

extern "C" IMAGESTORE_API int32_t MM_AddDefoliatedLeaf(MM_IMAGE_HANDLE image, int32_t bytesPerPixel,
                                                       MM_HANDLE oldRoot, MM_HANDLE newRoot,
                                                       MM_VECTOR, MM_VECTOR oldSizes,
                                                       MM_VECTOR start, MM_VECTOR newPosition,
                                                       MM_VECTOR newSizes, int32_t depth) {
    return guarded<int32_t>(0, [&] {
        Fill f =
            exportedFill(image, bytesPerPixel, oldRoot, newRoot, oldSizes, start, newSizes, true);
        return addLeaves(f, newPosition, depth);
    });
}

extern "C" IMAGESTORE_API int32_t MM_AddDefoliatedLeaves(MM_IMAGE_HANDLE image, MM_HANDLE oldRoot,
                                                         MM_HANDLE newRoot, MM_VECTOR oldSizes,
                                                         MM_VECTOR start, MM_VECTOR newSizes) {
    return guarded<int32_t>(0, [&] {
        Fill f = exportedFill(image, int32_t(bytesPerPixel(MM_GetImageType(image))), oldRoot,
                              newRoot, oldSizes, start, newSizes, true);
        return addLeaves(f, MM_VECTOR{}, 9);
    });
}

// Resizing: an image keeps a block of its leaves and lets the rest go. The
// kept records are copied into a new index first; the old leaves outside
// the block are freed only once the new index is in the header, so a
// failure on the way loses no leaf.
#include "leaf_moves.h"
#include "views.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace imagestore {

namespace {

void imageTitle(MM_IMAGE_HANDLE image, char (&out)[256]) {
    int32_t position = imagePosition(image);
    const char* listed = position >= 0 ? MM_GetImageName(static_cast<uint32_t>(position)) : nullptr;
    if (listed && *listed) {
        std::snprintf(out, sizeof out, "%s", listed);
        return;
    }
    char name[256] = "";
    MM_GetName(image, name);
    std::snprintf(out, sizeof out, "%s", name);
}

int32_t resizeImage(MM_IMAGE_HANDLE image, const MM_VECTOR& start, const MM_VECTOR& newSizes) {
    // A constructor follows its sources instead of being cut.
    if (isConstructorImage(image))
        return recomputeConstructorSizes(image) ? 1 : 0;
    if (!holdsOwnLeaves(image) || refusedPixelType(MM_GetImageType(image)))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MM_VECTOR oldSizes{};
    if (!MM_InitBoundaries(image, &oldSizes, nullptr) || !leafSizesValid(newSizes))
        return 0;
    uint32_t oldCount = MM_CalculateVectorLength(oldSizes);
    uint32_t newCount = MM_CalculateVectorLength(newSizes);
    if (newCount > oldCount)
        return 0;
    bool same = newCount == oldCount;
    for (int d = 2; d < 10; ++d)
        same = same && newSizes.Position[d] == oldSizes.Position[d];
    if (same)
        return 1;
    // The kept block must exist, and the planes keep their size: leaves
    // are moved, never re-cut.
    for (int d = 0; d < 10; ++d) {
        uint64_t end = (d < 2 ? 0 : uint64_t(start.Position[d])) + newSizes.Position[d];
        if (end > oldSizes.Position[d] || (d < 2 && end != oldSizes.Position[d]))
            return 0;
    }

    stopAllocation(image);
    if (!waitForAllocationEnd(image))
        return 0;
    char title[256];
    imageTitle(image, title);
    char text[512];
    relayProgressPercent(image, 0);
    std::snprintf(text, sizeof text, "Resize Image %s", title);
    relayProgressText(image, text);
    char stepText[600];
    std::snprintf(stepText, sizeof stepText, "%s : Removing superfluous leaves", text);
    relayProgressText(image, stepText);

    MM_HANDLE oldRoot = MM_GetDataRoot(image);
    MM_HANDLE newRoot = MM_AllocRoot(newSizes, image);
    if (!newRoot)
        return 0;
    VolumeGuard v;
    if (!v) {
        freeIndexOnly(newRoot, newCount);
        return 0;
    }
    bool moved = forEachPosition(newSizes, [&](const MM_VECTOR& p) {
        MM_VECTOR o{};
        insideAt(oldSizes, start, p, &o);
        MM_LEAF_RECORD r{};
        uint32_t n = MM_CalculateVectorIndex(p, newSizes);
        relayProgressPercent(image, static_cast<int16_t>(uint64_t(n) * 100 / newCount));
        return readLeafRecord(oldRoot, MM_CalculateVectorIndex(o, oldSizes), &r) &&
               writeLeafRecord(newRoot, n, r);
    });
    if (!moved || !commitLayout(image, newSizes, newRoot)) {
        freeIndexOnly(newRoot, newCount);
        return 0;
    }
    releaseOldLayout(oldRoot, oldSizes, start, newSizes);
    std::snprintf(stepText, sizeof stepText, "%s : Complete", text);
    relayProgressText(image, stepText);
    return 1;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_ResizeImage(MM_IMAGE_HANDLE image, MM_VECTOR start,
                                                 MM_VECTOR newSizes) {
    return guarded<int32_t>(0, [&] { return resizeImage(image, start, newSizes); });
}

extern "C" IMAGESTORE_API int32_t MM_ResizeImage_ptr(MM_IMAGE_HANDLE image, const MM_VECTOR* start,
                                                     const MM_VECTOR* newSizes) {
    return start && newSizes ? MM_ResizeImage(image, *start, *newSizes) : 0;
}

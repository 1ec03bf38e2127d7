// Cropping every plane of an image to a rectangle. Each leaf's rectangle is
// copied into a new block of the cropped size; only when every leaf has its
// copy do the records take the new blocks and the old ones go, so a failure
// leaves the image whole and the leaf size always matches the planes.
#include "leaf_moves.h"

#include <cstring>
#include <utility>
#include <vector>

namespace imagestore {

namespace {

int32_t cropLeaves(MM_IMAGE_HANDLE image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    if (!holdsOwnLeaves(image) || refusedPixelType(MM_GetImageType(image)))
        return 0;
    MM_VECTOR sizes{};
    if (!MM_InitBoundaries(image, &sizes, nullptr) || !leafSizesValid(sizes))
        return 0;
    uint32_t width = sizes.Position[0];
    uint32_t height = sizes.Position[1];
    if (x0 > x1 || y0 > y1 || x1 >= width || y1 >= height)
        return 0;
    if (!waitForAllocationEnd(image))
        return 0;
    uint64_t b = bytesPerPixel(MM_GetImageType(image));
    uint64_t w = x1 - x0 + 1;
    uint64_t h = y1 - y0 + 1;
    uint64_t oldBytes = uint64_t(width) * height * b;

    VolumeGuard v;
    if (!v)
        return 0;
    MM_HANDLE root = MM_GetDataRoot(image);
    uint32_t count = MM_CalculateVectorLength(sizes);
    std::vector<std::pair<uint32_t, MM_HANDLE>> cropped;
    auto giveBack = [&] {
        for (auto& c : cropped)
            MM_Free(c.second);
        return 0;
    };
    for (uint32_t n = 0; n < count; ++n) {
        MM_LEAF_RECORD r{};
        if (!readLeafRecord(root, n, &r))
            return giveBack();
        if (r.Data == 0)
            continue;
        if (MM_GetHandleSize(r.Data) < oldBytes)
            return giveBack();
        MM_HANDLE to = MM_Alloc(static_cast<uint32_t>(w * h * b), image);
        if (!to)
            return giveBack();
        cropped.emplace_back(n, to);
        BlockAccess src(r.Data, MM_UNLOCK_READ);
        BlockAccess dst(to, MM_UNLOCK_WRITTEN_NOW);
        if (!src || !dst)
            return giveBack();
        for (uint64_t row = 0; row < h; ++row)
            std::memcpy(dst.data() + row * w * b, src.data() + ((y0 + row) * width + x0) * b,
                        w * b);
    }
    std::vector<MM_HANDLE> old;
    old.reserve(cropped.size());
    for (auto& [n, to] : cropped) {
        MM_LEAF_RECORD r{};
        readLeafRecord(root, n, &r);
        old.push_back(r.Data);
        r.Data = to;
        writeLeafRecord(root, n, r);
    }
    {
        HeaderAccess hd(image, MM_UNLOCK_WRITTEN_NOW);
        if (!hd)
            return 0;
        hd->Dim[0].Size = static_cast<uint32_t>(w);
        hd->Dim[1].Size = static_cast<uint32_t>(h);
    }
    for (MM_HANDLE o : old)
        MM_Free(o);
    return 1;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_ResizeLeaves(MM_IMAGE_HANDLE image, uint32_t x0, uint32_t y0,
                                                  uint32_t x1, uint32_t y1) {
    return guarded<int32_t>(0, [&] { return cropLeaves(image, x0, y0, x1, y1); });
}

// Leaf lookup by index vector, the leaf queries, and the stamps that carry
// each leaf's physical position.
#include "image_access.h"
#include "views.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace imagestore {

namespace {

// Linear index of a position inside the image's sizes; false when outside.
bool leafIndexOf(MM_IMAGE_HANDLE image, const MM_VECTOR& position, bool checkPlane,
                 MM_VECTOR* sizes, uint32_t* index) {
    MM_NDROI range{};
    if (!MM_InitBoundaries(image, sizes, &range) || !leafSizesValid(*sizes))
        return false;
    if (!MM_ValidateVector(&position, &range))
        return false;
    if (checkPlane &&
        (position.Position[0] >= sizes->Position[0] || position.Position[1] >= sizes->Position[1]))
        return false;
    *index = MM_CalculateVectorIndex(position, *sizes);
    return true;
}

bool isOrdinaryImage(MM_IMAGE_HANDLE image) {
    MM_DESCRIPTOR_BLOCK d{};
    return image != 0 && blockOf(image) == 0 && peekDescriptor(image, &d) && d.BlockSize != 0 &&
           d.Owner == MM_IMAGE_TAG;
}

// Views lead to their sources; a chain of views ends within a few steps.
constexpr int kViewDepth = 16;

MM_HANDLE getData(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int depth = 0) {
    Store& s = store();
    MM_IMAGE_HANDLE source = 0;
    MM_VECTOR at{};
    bool viewed = false;
    MM_HANDLE root = 0;
    uint32_t n = 0;
    MM_LEAF_RECORD r{};
    {
        // The lookup in one hold of the store; a wait for a missing leaf
        // below must not hold it, or the allocation thread could not make it.
        CallHold hold;
        viewed = depth < kViewDepth && resolveViewLeaf(image, position, &source, &at);
        if (!viewed) {
            MM_VECTOR sizes{};
            if (!isOrdinaryImage(image) || !leafIndexOf(image, position, false, &sizes, &n)) {
                s.lastError = 1;
                return 0;
            }
            root = MM_GetDataRoot(image);
            if (readLeafRecord(root, n, &r) && r.Data != 0)
                return r.Data;
        }
    }
    if (viewed)
        return getData(source, at, depth + 1);
    // Not made yet. While this process's allocation thread works on the
    // image the leaf is made now, so a reader never depends on the
    // thread's pace; a thread of another process is given 100 ms. Leaves
    // inside a single file are made and placed by the thread alone.
    uint32_t bytes = 0;
    bool singleFile = false;
    if (allocationRunning(image, &bytes, &singleFile) && !singleFile) {
        bool made = false;
        if (MM_HANDLE h = makeLeafIfMissing(root, n, position, bytes, image, &made))
            return h;
    }
    for (int attempt = 1; attempt < 100; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (readLeafRecord(root, n, &r) && r.Data != 0)
            return r.Data;
    }
    s.lastError = 1;
    return 0;
}

// Runs `visit` on the record of the leaf at the position, every entry
// checked against the image's sizes.
template <class F>
int32_t withStamp(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int32_t mode, F&& visit,
                  int depth = 0) {
    MM_IMAGE_HANDLE source = 0;
    MM_VECTOR at{};
    if (depth < kViewDepth && resolveViewLeaf(image, position, &source, &at))
        return withStamp(source, at, mode, visit, depth + 1);
    MM_VECTOR sizes{};
    uint32_t n = 0;
    if (!isOrdinaryImage(image) || !leafIndexOf(image, position, true, &sizes, &n)) {
        store().lastError = 1;
        return 0;
    }
    // A leaf made after its stamp was written starts from the default
    // stamp: while the allocation thread still works on the image, the
    // leaf is made (as a reader would make it) before its stamp is written.
    if (mode != MM_UNLOCK_READ && allocationRunning(image, nullptr))
        getData(image, position);
    CallHold hold;
    if (!hold)
        return 0;
    MM_HANDLE root = MM_GetDataRoot(image);
    BlockAccess r(root, MM_UNLOCK_READ);
    if (!r || (n / MM_LEAVES_PER_INDEX_BLOCK + 1) * 4ull > MM_GetHandleSize(root))
        return 0;
    MM_HANDLE block;
    std::memcpy(&block, r.data() + 4ull * (n / MM_LEAVES_PER_INDEX_BLOCK), 4);
    BlockAccess b(block, mode, ViewPages::AsTouched);
    if (!b)
        return 0;
    auto* rec = reinterpret_cast<MM_LEAF_RECORD*>(b.data()) + n % MM_LEAVES_PER_INDEX_BLOCK;
    visit(rec->Stamp);
    return 1;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API MM_HANDLE MM_GetData(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    return guarded<MM_HANDLE>(0, [&] { return getData(image, position); });
}

extern "C" IMAGESTORE_API MM_HANDLE MM_GetData_ptr(MM_IMAGE_HANDLE image,
                                                   const MM_VECTOR* position) {
    return position ? MM_GetData(image, *position) : 0;
}

extern "C" IMAGESTORE_API uint32_t MM_GetLeafOffset(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    return guarded<uint32_t>(0, [&]() -> uint32_t {
        if (!MM_IsValidImageHandle(image))
            return 0;
        MM_HANDLE leaf = MM_GetData(image, position);
        MM_DESCRIPTOR_BLOCK d{};
        if (!isLeafBlock(leaf) || !peekDescriptor(leaf, &d))
            return 0;
        return d.FileOffset;
    });
}

extern "C" IMAGESTORE_API uint32_t MM_GetLeafOffset_ptr(MM_IMAGE_HANDLE image,
                                                        const MM_VECTOR* position) {
    return position ? MM_GetLeafOffset(image, *position) : 0;
}

extern "C" IMAGESTORE_API uint32_t MM_GetLeafSize(MM_IMAGE_HANDLE image) {
    return guarded<uint32_t>(0, [&]() -> uint32_t {
        if (!MM_IsValidImageHandle(image))
            return 0;
        MM_HANDLE leaf = MM_GetData(image, MM_VECTOR{});
        return isLeafBlock(leaf) ? MM_GetHandleSize(leaf) : 0;
    });
}

extern "C" IMAGESTORE_API int32_t MM_InitLeafStamp(MM_LEAF_RECORD* record, MM_VECTOR position) {
    if (!record)
        return 0;
    for (int d = 2; d < 10; ++d)
        record->Stamp.SpatialPosition[d - 2] = static_cast<double>(position.Position[d]);
    return 1;
}

extern "C" IMAGESTORE_API int32_t MM_SetStamp(MM_IMAGE_HANDLE image, const MM_STAMP* stamp,
                                              MM_VECTOR position) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (!stamp)
            return 0;
        return withStamp(image, position, MM_UNLOCK_WRITTEN_LATER,
                         [&](MM_STAMP& s) { std::memcpy(&s, stamp, sizeof s); });
    });
}

extern "C" IMAGESTORE_API int32_t MM_SetStamp_ptr(MM_IMAGE_HANDLE image, const MM_STAMP* stamp,
                                                  const MM_VECTOR* position) {
    return position ? MM_SetStamp(image, stamp, *position) : 0;
}

extern "C" IMAGESTORE_API int32_t MM_GetStamp(MM_IMAGE_HANDLE image, MM_STAMP* out,
                                              MM_VECTOR position) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (image == 0 || !out)
            return 0;
        CallHold hold;
        if (!hold)
            return 0;
        return withStamp(image, position, MM_UNLOCK_READ,
                         [&](MM_STAMP& s) { std::memcpy(out, &s, sizeof s); });
    });
}

extern "C" IMAGESTORE_API int32_t MM_GetStamp_ptr(MM_IMAGE_HANDLE image, MM_STAMP* out,
                                                  const MM_VECTOR* position) {
    return position ? MM_GetStamp(image, out, *position) : 0;
}

extern "C" IMAGESTORE_API int32_t MM_CopyStamp(MM_STAMP* destination, const MM_STAMP* source) {
    if (!destination || !source)
        return 0;
    std::memcpy(destination, source, sizeof *destination);
    return 1;
}

extern "C" IMAGESTORE_API int32_t MM_SetStampPosition(MM_STAMP* stamp, int32_t dimension,
                                                      double value) {
    if (!stamp || dimension < 2 || dimension > 9)
        return 0;
    stamp->SpatialPosition[dimension - 2] = value;
    return 1;
}

extern "C" IMAGESTORE_API double MM_GetStampPosition(const MM_STAMP* stamp, int32_t dimension) {
    if (!stamp || dimension < 2 || dimension > 9)
        return 0.0;
    return stamp->SpatialPosition[dimension - 2];
}

extern "C" IMAGESTORE_API int32_t MM_GetStampPosition_ptr(const MM_STAMP* stamp, int32_t dimension,
                                                          double* out) {
    if (!stamp || !out || dimension < 2 || dimension > 9)
        return 0;
    *out = stamp->SpatialPosition[dimension - 2];
    return 1;
}

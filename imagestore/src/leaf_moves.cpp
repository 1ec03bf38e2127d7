// Shared steps of re-laying a leaf index. Every operation builds the new
// index beside the old one and swaps it in with one header write, so a
// failure part way leaves the image as it was.
#include "leaf_moves.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace imagestore {

bool refusedPixelType(int32_t type) {
    char name[64] = "";
    GetPixelTypeInfo(type, name);
    return name[0] == '\0';
}

// The answer comes from a copy of the slot's descriptor: the handle must name block 0 of a slot in
// use whose owner tag is that of an ordinary image. Another tag gives false.
bool holdsOwnLeaves(MM_IMAGE_HANDLE image) {
    MM_DESCRIPTOR_BLOCK d{};
    return image != 0 && blockOf(image) == 0 && peekDescriptor(image, &d) && d.BlockSize != 0 &&
           d.Owner == MM_IMAGE_TAG;
}

namespace {

// The root is an array of 4-byte handles, one per index block. An entry past the root's size gives
// 0: entry 3 needs a root of at least 16 bytes.
MM_HANDLE indexBlock(MM_HANDLE root, uint32_t entry) {
    BlockAccess r(root, MM_UNLOCK_READ);
    if (!r || (entry + 1) * 4ull > MM_GetHandleSize(root))
        return 0;
    MM_HANDLE h;
    std::memcpy(&h, r.data() + 4ull * entry, 4);
    return h;
}

} // namespace

bool writeLeafRecord(MM_HANDLE root, uint32_t n, const MM_LEAF_RECORD& record) {
    BlockAccess b(indexBlock(root, n / MM_LEAVES_PER_INDEX_BLOCK), MM_UNLOCK_WRITTEN_LATER,
                  ViewPages::AsTouched);
    if (!b)
        return false;
    std::memcpy(b.data() + sizeof(MM_LEAF_RECORD) * (n % MM_LEAVES_PER_INDEX_BLOCK), &record,
                sizeof record);
    return true;
}

void freeIndexOnly(MM_HANDLE root, uint32_t leaves) {
    uint32_t blocks = (leaves + MM_LEAVES_PER_INDEX_BLOCK - 1) / MM_LEAVES_PER_INDEX_BLOCK;
    for (uint32_t i = 0; i < blocks; ++i)
        if (MM_HANDLE b = indexBlock(root, i))
            MM_Free(b);
    // The root goes last, because the loop reads the index blocks' handles out of it.
    MM_Free(root);
}

bool forEachPosition(const MM_VECTOR& sizes, const std::function<bool(const MM_VECTOR&)>& visit) {
    MM_VECTOR p{};
    for (;;) {
        if (!visit(p))
            return false;
        // Counts like an odometer: sizes 2 and 3 in entries 2 and 3 give (0,0), (1,0), (0,1),
        // (1,1), (0,2), (1,2). A carry out of entry 9 ends the walk.
        int d = 2;
        while (d < 10 && ++p.Position[d] >= sizes.Position[d])
            p.Position[d++] = 0;
        if (d == 10)
            return true;
    }
}

bool insideAt(const MM_VECTOR& sizes, const MM_VECTOR& start, const MM_VECTOR& p, MM_VECTOR* old) {
    *old = MM_VECTOR{};
    bool inside = true;
    for (int d = 2; d < 10; ++d) {
        // Summed in 64 bits, so 0xFFFFFFFF + 1 counts as outside instead of wrapping to position
        // 0.
        uint64_t o = uint64_t(start.Position[d]) + p.Position[d];
        old->Position[d] = static_cast<uint32_t>(o);
        inside = inside && o < sizes.Position[d];
    }
    return inside;
}

bool waitForAllocationEnd(MM_IMAGE_HANDLE image) {
    uint32_t bytes = 0;
    for (int i = 0; i < 60000; ++i) {
        if (!allocationRunning(image, &bytes))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool commitLayout(MM_IMAGE_HANDLE image, const MM_VECTOR& sizes, MM_HANDLE root) {
    VolumeGuard v;
    if (!v)
        return false;
    {
        HeaderAccess h(image, MM_UNLOCK_WRITTEN_NOW);
        if (!h)
            return false;
        for (int d = 0; d < 10; ++d)
            h->Dim[d].Size = sizes.Position[d];
        h->DataRoot = root;
    }
    // Called after the inner scope has closed the header access, with the volume still held.
    return placeSingleFileLeaves(image);
}

void releaseOldLayout(MM_HANDLE oldRoot, const MM_VECTOR& oldSizes, const MM_VECTOR& start,
                      const MM_VECTOR& newSizes) {
    forEachPosition(oldSizes, [&](const MM_VECTOR& o) {
        bool kept = true;
        // The comparison with start comes first because the subtraction is unsigned. Start 2 with
        // new size 3 keeps old positions 2, 3 and 4.
        for (int d = 2; d < 10; ++d)
            kept = kept && o.Position[d] >= start.Position[d] &&
                   o.Position[d] - start.Position[d] < newSizes.Position[d];
        MM_LEAF_RECORD r{};
        if (!kept && readLeafRecord(oldRoot, MM_CalculateVectorIndex(o, oldSizes), &r) && r.Data)
            MM_Free(r.Data);
        return true;
    });
    // Only now can the old index go: the walk above read its records to find the leaves.
    freeIndexOnly(oldRoot, MM_CalculateVectorLength(oldSizes));
}

} // namespace imagestore

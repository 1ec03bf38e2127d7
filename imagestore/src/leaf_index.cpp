// The leaf index: the DataRoot block of index block handles, the 64 KB
// index blocks of 910 leaf records, and the walks that allocate, free and
// check the leaves.
#include "image_access.h"
#include "store_trace.h"

#include <unistd.h>

#include <cstring>
#include <functional>

namespace imagestore {

namespace {

// Leaf n is found by division: n / kPerBlock is the entry in the root, n % kPerBlock the record in
// that index block. With 910 records per block, leaf 2000 is record 180 of the block named by
// entry 2.
constexpr uint32_t kPerBlock = MM_LEAVES_PER_INDEX_BLOCK;

// Rounds up, so a partly filled last block is counted: 910 leaves need one block, 911 need two.
uint32_t indexBlocks(uint32_t leaves) {
    return (leaves + kPerBlock - 1) / kPerBlock;
}

// The index block that holds leaf n, 0 when the root names none.
MM_HANDLE indexBlockOf(MM_HANDLE root, uint32_t n) {
    BlockAccess r(root, MM_UNLOCK_READ);
    if (!r)
        return 0;
    uint32_t entry = n / kPerBlock;
    // The whole 4-byte entry must lie inside the root. A root of 8 bytes has entries 0 and 1, so
    // leaf 1820, which needs entry 2, gives 0 instead of a read past the end.
    if ((entry + 1) * 4ull > MM_GetHandleSize(root))
        return 0;
    MM_HANDLE h;
    std::memcpy(&h, r.data() + 4ull * entry, 4);
    return h;
}

// Runs `visit` on leaf n's record inside one lock of its index block.
template <class F> bool withRecord(MM_HANDLE root, uint32_t n, int32_t mode, F&& visit) {
    // The visitor works on a copy of the record and returns whether that copy is to be stored. The
    // result of withRecord says only that the record was reached, not that the visitor succeeded,
    // so callers carry their own outcome out through captured variables.
    MM_HANDLE block = indexBlockOf(root, n);
    if (!block)
        return false;
    BlockAccess b(block, mode, ViewPages::AsTouched);
    if (!b)
        return false;
    MM_LEAF_RECORD rec;
    uint8_t* at = b.data() + sizeof(MM_LEAF_RECORD) * (n % kPerBlock);
    std::memcpy(&rec, at, sizeof rec);
    // The index block stays locked while the visitor runs, including any allocation the visitor
    // makes.
    bool changed = visit(rec);
    if (changed)
        std::memcpy(at, &rec, sizeof rec);
    else
        b.setMode(MM_UNLOCK_READ);
    // When nothing changed, the mode has been switched to reading above, so a block opened for
    // writing is not released as written.
    return true;
}

// Stop and Fail both end a walk at once and are passed up unchanged through all levels. They
// differ only for the callers: the allocation functions count Stop as success, while freeing and
// validating demand Continue.
enum class Walk { Continue, Stop, Fail };

// Visits every leaf position of `sizes`, dimension 9 outermost. The
// dimension `skip` (when 2..9) is left out of the upper levels and walked
// innermost, so its index varies fastest.
template <class Upper, class Leaf>
Walk walkLeaves(MM_VECTOR& position, const MM_VECTOR& sizes, int depth, int skip, Upper&& upper,
                Leaf&& leaf) {
    // Dimensions 0 and 1 are the pixels inside one leaf, so leaf positions are complete once the
    // recursion gets below dimension 2.
    if (depth < 2) {
        if (skip < 2)
            return leaf(position);
        // With sizes of 3 in dimension 2 and 2 in dimension 3, and skip 3, the leaves come as
        // (0,0), (0,1), (1,0), (1,1), (2,0), (2,1).
        for (uint32_t i = 0; i < sizes.Position[skip]; ++i) {
            position.Position[skip] = i;
            Walk w = leaf(position);
            if (w != Walk::Continue)
                return w;
        }
        return Walk::Continue;
    }
    if (depth == skip)
        return walkLeaves(position, sizes, depth - 1, skip, upper, leaf);
    for (uint32_t i = 0; i < sizes.Position[depth]; ++i) {
        // The check runs before each index of each upper level, so a walk can end between branches
        // without waiting for the next leaf. The innermost loop over the skipped dimension does
        // not call it.
        Walk w = upper();
        if (w != Walk::Continue)
            return w;
        position.Position[depth] = i;
        w = walkLeaves(position, sizes, depth - 1, skip, upper, leaf);
        if (w != Walk::Continue)
            return w;
    }
    return Walk::Continue;
}

Walk noUpperCheck() {
    return Walk::Continue;
}

uint32_t leafBytes(const MM_VECTOR& sizes, uint32_t b) {
    return sizes.Position[0] * sizes.Position[1] * b;
}

// A channel dimension of 0 or 1 lies inside the leaf and cannot be walked, so dimension 2 takes
// its place. The allocation walk thus has a valid innermost dimension and a stable value to
// compare against later.
int32_t channelDimAtLeast2(MM_IMAGE_HANDLE image) {
    int32_t c = MM_GetChannelDim(image);
    return c < 2 ? 2 : c;
}

// The allocation walk of an ordinary image, channel index fastest.
Walk allocLeavesWalk(MM_HANDLE root, MM_VECTOR position, MM_VECTOR sizes, int depth, uint32_t b,
                     MM_IMAGE_HANDLE image, int32_t c) {
    uint32_t count = MM_CalculateVectorLength(sizes);
    // Counts the leaves passed, whether made here or found already made, so the progress also
    // advances over leaves that readers made on demand.
    uint32_t done = 0;
    auto upper = [&]() -> Walk {
        if (!MM_IsValidImageHandle(image))
            return Walk::Fail;
        return isAllocationStopped(image) ? Walk::Stop : Walk::Continue;
    };
    auto leaf = [&](MM_VECTOR& p) -> Walk {
        // Multiplied in 64 bits, since 100 times a large leaf count would overflow 32. The report
        // comes before the leaf is made: with 8 leaves the values run from 0 to 87.
        relayProgressPercent(image, static_cast<int16_t>(uint64_t(done) * 100 / count));
        if (queryProgressAbort() == 1) {
            relayProgressText(image,
                              "Image Allocation Aborted.\r\nPlease wait while Image is released.");
            relayProgressPercent(image, 100);
            // An abort is a failure, not a stop: the allocation thread answers a failed walk by
            // deleting the image.
            return Walk::Fail;
        }
        bool made = false;
        {
            // The checks and the leaf are one step under the store lock: a
            // deletion (and a new image in the freed slot) comes before the
            // checks or after the leaf, never between them.
            VolumeGuard v;
            if (!v || !MM_IsValidImageHandle(image))
                return Walk::Fail;
            if (isAllocationStopped(image))
                return Walk::Stop;
            // The walk order depends on the channel dimension. If it was changed meanwhile the
            // walk fails here, and MM_AllocLeaves starts again in the new order.
            if (channelDimAtLeast2(image) != c)
                return Walk::Fail;
            // The record index comes from the position, not from the order of the walk, so walks
            // in different channel orders fill the same records.
            if (!makeLeafIfMissing(root, MM_CalculateVectorIndex(p, sizes), p, leafBytes(sizes, b),
                                   image, &made))
                return Walk::Fail;
        }
        ++done;
        // Only a leaf made by this walk is counted and followed by a pause. Both happen after the
        // guard above has gone, which gives other users of the store a turn between leaves.
        if (made) {
            leafAllocated(image);
            leafAllocationPause();
        }
        return Walk::Continue;
    };
    return walkLeaves(position, sizes, depth, c, upper, leaf);
}

} // namespace

bool isLeafBlock(MM_HANDLE handle) {
    MM_DESCRIPTOR_BLOCK d{};
    // A block size of 0 marks a slot without a block, so a handle left over from a freed leaf is
    // rejected before its owner is looked at.
    if (handle == 0 || !peekDescriptor(handle, &d) || d.BlockSize == 0)
        return false;
    // A leaf's owner is its image: the header of the same slot.
    return (blockOf(d.Owner) == 0 && slotOf(d.Owner) == slotOf(handle)) || MM_IsValidHandle(handle);
}

MM_HANDLE makeLeafIfMissing(MM_HANDLE root, uint32_t n, const MM_VECTOR& position, uint32_t bytes,
                            MM_IMAGE_HANDLE image, bool* made) {
    *made = false;
    // The record is tested and filled under the store lock: the allocation
    // thread and readers that make a leaf on demand never both fill it.
    VolumeGuard v;
    // Returns the leaf's handle whether it was found or made; `made` tells the two apart. The
    // result is 0 when the store cannot be locked, the record cannot be reached or the allocation
    // fails.
    if (!v)
        return 0;
    MM_HANDLE result = 0;
    withRecord(root, n, MM_UNLOCK_WRITTEN_LATER, [&](MM_LEAF_RECORD& r) {
        if (r.Data != 0) {
            result = r.Data;
            return false;
        }
        r.Data = MM_Alloc(bytes, image);
        // Returning false keeps the record as it was, so after a failed allocation a later call
        // can try the same leaf again.
        if (r.Data == 0)
            return false;
        MM_InitLeafStamp(&r, position);
        result = r.Data;
        *made = true;
        return true;
    });
    return result;
}

// The callback returns true to have its change stored. A true result here means only that the
// record was reached, even if the callback declined to change it.
bool changeLeafRecord(MM_HANDLE root, uint32_t index,
                      const std::function<bool(MM_LEAF_RECORD&)>& change) {
    return withRecord(root, index, MM_UNLOCK_WRITTEN_LATER, change);
}

// `out` is written only when the record is reached; on false it keeps what the caller put there.
// The visitor's false marks the access as a read, not as a failure.
bool readLeafRecord(MM_HANDLE root, uint32_t index, MM_LEAF_RECORD* out) {
    return withRecord(root, index, MM_UNLOCK_READ, [&](MM_LEAF_RECORD& r) {
        *out = r;
        return false;
    });
}

bool leafSizesValid(const MM_VECTOR& sizes) {
    uint64_t n = 1;
    for (int d = 0; d < 10; ++d) {
        if (sizes.Position[d] == 0)
            return false;
        if (d >= 2) {
            n *= sizes.Position[d];
            // Tested after each factor, so both operands stay below 2^32 and the 64-bit product
            // cannot overflow. Sizes of 65536 by 65536 are refused, as leaf numbers have 32 bits,
            // while 65535 by 65537 just fits. Dimensions 0 and 1 do not add leaves and are only
            // tested for zero.
            if (n > 0xFFFFFFFFull)
                return false;
        }
    }
    return true;
}

// Gives the leaves of a single-file image their places behind the header, in index order and
// without gaps: leaves of 1000 bytes start at kHeaderBlockSize, then 1000 and 2000 bytes further
// on. An image whose block is no larger than the header has no room for leaves and is left alone.
// Both ways out return true, so a placement that stopped early is not reported.
bool placeSingleFileLeaves(MM_IMAGE_HANDLE image) {
    Store& s = store();
    MM_DESCRIPTOR_BLOCK hd{};
    if (!getDescriptor(image, &hd) || hd.BlockSize <= kHeaderBlockSize)
        return true;
    MM_VECTOR sizes{};
    MM_InitBoundaries(image, &sizes, nullptr);
    MM_HANDLE root = MM_GetDataRoot(image);
    uint32_t count = MM_CalculateVectorLength(sizes);
    uint64_t offset = kHeaderBlockSize;
    bool completed = true;
    for (uint32_t n = 0; n < count; ++n) {
        MM_LEAF_RECORD r{};
        MM_DESCRIPTOR_BLOCK d{};
        // The first leaf that is missing or would reach past the image's block ends the placement.
        // Leaves placed before it keep their places, but the file is not shortened.
        if (!readLeafRecord(root, n, &r) || r.Data == 0 || !getDescriptor(r.Data, &d) ||
            offset + d.BlockSize > hd.BlockSize) {
            completed = false;
            break;
        }
        // Only a new block that has no file yet may be given a place; changing the descriptor of
        // any other would detach it from its stored bytes.
        if (d.FileReference == 0 && d.FileOffset == MM_NEW_BLOCK_MARK) {
            d.FileReference = image;
            d.FileOffset = static_cast<uint32_t>(offset);
            setDescriptor(r.Data, d);
        } else if (d.FileReference == image) {
            // This leaf was placed by an earlier run. Going on from its offset makes a repeated
            // call harmless, and the maximum keeps the offset from moving back over leaves already
            // passed.
            offset = std::max<uint64_t>(offset, d.FileOffset);
        } else {
            // The leaf belongs to another file, so the leaves can no longer follow one another
            // inside the image's file.
            completed = false;
            break;
        }
        offset += d.BlockSize;
    }
    // Space is cut off only when each leaf has its place; otherwise the rest of the file may still
    // be needed.
    if (completed && s.diskStore && offset < hd.BlockSize) {
        MM_PurgeDirtyBlocks();
        uint64_t sector = MM_GetDiskSectorSize();
        STORE_ASSERT(sector != 0);
        // The file ends on a whole sector while the descriptor records the exact end. With
        // 4096-byte sectors, an offset of 10000 cuts the file at 12288, and the block size becomes
        // 10000.
        uint64_t cut = (offset + sector - 1) / sector * sector;
        // The descriptor is changed only after the file was shortened. A failure is traced and
        // leaves the old, larger size in force, which still matches the file.
        if (truncate(blockFilePath(image).c_str(), static_cast<off_t>(cut)) != 0) {
            STORE_TRACE(1, "MM_SetDataRoot() Unable to shrink file, error %ld\n", long(errno));
        } else {
            hd.BlockSize = static_cast<uint32_t>(offset);
            setDescriptor(image, hd);
        }
    }
    return true;
}

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API MM_HANDLE MM_AllocRoot(MM_VECTOR sizes, MM_IMAGE_HANDLE owner) {
    return guarded<MM_HANDLE>(0, [&]() -> MM_HANDLE {
        if (!leafSizesValid(sizes))
            return 0;
        // The root holds one 4-byte handle per index block: 2000 leaves need 3 index blocks and a
        // root of 12 bytes.
        uint32_t k = indexBlocks(MM_CalculateVectorLength(sizes));
        MM_HANDLE root = MM_Alloc(4 * k, owner);
        if (!root)
            return 0;
        std::vector<MM_HANDLE> blocks;
        for (uint32_t i = 0; i < k; ++i) {
            MM_HANDLE b = MM_Alloc(MM_LEAF_INDEX_BLOCK_SIZE, owner);
            if (!b) {
                // Each failure undoes everything made so far, so the caller gets either a complete
                // root or 0 and nothing to free.
                for (MM_HANDLE made : blocks)
                    MM_Free(made);
                MM_Free(root);
                return 0;
            }
            blocks.push_back(b);
        }
        BlockAccess r(root, MM_UNLOCK_WRITTEN_LATER);
        if (!r) {
            for (MM_HANDLE made : blocks)
                MM_Free(made);
            MM_Free(root);
            return 0;
        }
        // The handles are gathered first and written in one go, so the root is filled only once
        // all its index blocks exist.
        std::memcpy(r.data(), blocks.data(), 4ull * k);
        return root;
    });
}

extern "C" IMAGESTORE_API MM_HANDLE MM_AllocDefoliatedRoot(MM_VECTOR sizes, int32_t,
                                                           MM_IMAGE_HANDLE owner) {
    // The index has the same form for both kinds of image; they differ only in how the leaves are
    // made later, so the extra argument is not used.
    return MM_AllocRoot(sizes, owner);
}

extern "C" IMAGESTORE_API int32_t MM_FreeLeaf(MM_HANDLE root, MM_VECTOR position, MM_VECTOR sizes,
                                              int32_t depth) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        auto leaf = [&](MM_VECTOR& p) -> Walk {
            uint32_t n = MM_CalculateVectorIndex(p, sizes);
            MM_HANDLE data = 0;
            // The record is cleared before its block is freed, so the index does not go on naming
            // a freed block. The free itself runs after the index block has been released.
            if (!withRecord(root, n, MM_UNLOCK_WRITTEN_LATER, [&](MM_LEAF_RECORD& r) {
                    data = r.Data;
                    r.Data = 0;
                    return data != 0;
                }))
                return Walk::Fail;
            // An empty record is no error, which lets a partly allocated image be freed, and a
            // second call over the same leaves succeed.
            return data == 0 || MM_Free(data) ? Walk::Continue : Walk::Fail;
        };
        // Dimensions above `depth` keep the index given in `position`. Depth 9 frees all leaves;
        // depth 2 frees just those along dimension 2 at that position.
        return walkLeaves(position, sizes, depth, -1, noUpperCheck, leaf) == Walk::Continue;
    });
}

extern "C" IMAGESTORE_API int32_t MM_FreeLeaves(MM_HANDLE root, MM_VECTOR sizes) {
    if (!leafSizesValid(sizes))
        return 0;
    return MM_FreeLeaf(root, MM_VECTOR{}, sizes, 9);
}

extern "C" IMAGESTORE_API int32_t MM_FreeRoot(MM_HANDLE root, MM_VECTOR sizes) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        // The order matters: the index blocks hold the only handles to the leaves used here, and
        // the root those to the index blocks. If freeing the leaves fails, both are kept.
        if (!MM_FreeLeaves(root, sizes))
            return 0;
        uint32_t k = indexBlocks(MM_CalculateVectorLength(sizes));
        {
            BlockAccess r(root, MM_UNLOCK_WRITTEN_LATER);
            if (!r)
                return 0;
            // The sizes passed in may ask for more entries than the root has, so the smaller count
            // wins: with 3 blocks expected and a root of 8 bytes, 2 entries are read.
            uint32_t entries = std::min<uint32_t>(k, MM_GetHandleSize(root) / 4);
            for (uint32_t i = 0; i < entries; ++i) {
                MM_HANDLE b;
                std::memcpy(&b, r.data() + 4ull * i, 4);
                if (b) {
                    MM_Free(b);
                    std::memset(r.data() + 4ull * i, 0, 4);
                }
            }
        }
        // Reached only after the access to the root has ended with the scope above, so the root is
        // not freed while still in use here.
        return MM_Free(root);
    });
}

extern "C" IMAGESTORE_API int32_t MM_AllocLeaf(MM_HANDLE root, MM_VECTOR position, MM_VECTOR sizes,
                                               int32_t bytesPerPixel, int32_t depth,
                                               MM_IMAGE_HANDLE image, int32_t channelDim, int32_t) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (!leafSizesValid(sizes))
            return 0;
        // `channelDim` must agree with the image's current one, or the walk fails at its first
        // leaf; there is no second try here. A stopped walk counts as success, since the stop was
        // asked for.
        return allocLeavesWalk(root, position, sizes, depth, static_cast<uint32_t>(bytesPerPixel),
                               image, channelDim < 2 ? 2 : channelDim) != Walk::Fail;
    });
}

extern "C" IMAGESTORE_API int32_t MM_AllocLeaves(MM_HANDLE root, MM_VECTOR sizes,
                                                 int32_t bytesPerPixel, MM_IMAGE_HANDLE image) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (!leafSizesValid(sizes))
            return 0;
        int32_t c = channelDimAtLeast2(image);
        uint32_t b = static_cast<uint32_t>(bytesPerPixel);
        Walk w = allocLeavesWalk(root, MM_VECTOR{}, sizes, 9, b, image, c);
        // A second walk is worth making only when the image still exists and its channel dimension
        // changed. Leaves from the first walk are found in their records and not made again. A
        // second change during this walk makes the call fail.
        if (w == Walk::Fail && MM_IsValidImageHandle(image) && channelDimAtLeast2(image) != c)
            w = allocLeavesWalk(root, MM_VECTOR{}, sizes, 9, b, image, channelDimAtLeast2(image));
        return w != Walk::Fail;
    });
}

extern "C" IMAGESTORE_API int32_t MM_AllocDefoliatedLeaf(MM_HANDLE root, MM_VECTOR position,
                                                         MM_VECTOR sizes, int32_t bytesPerPixel,
                                                         int32_t depth, MM_IMAGE_HANDLE image) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (!leafSizesValid(sizes))
            return 0;
        uint32_t count = MM_CalculateVectorLength(sizes);
        uint32_t bytes = leafBytes(sizes, static_cast<uint32_t>(bytesPerPixel));
        auto leaf = [&](MM_VECTOR& p) -> Walk {
            uint32_t n = MM_CalculateVectorIndex(p, sizes);
            relayProgressPercent(image, static_cast<int16_t>(uint64_t(n) * 100 / count));
            if (queryProgressAbort() == 1)
                return Walk::Fail;
            bool ok = true;
            bool found = withRecord(root, n, MM_UNLOCK_WRITTEN_LATER, [&](MM_LEAF_RECORD& r) {
                r.Data = MM_AllocNewLeaf(bytes, image);
                ok = r.Data != 0;
                if (ok)
                    MM_InitLeafStamp(&r, p);
                return ok;
            });
            // Both flags are needed: `found` is true even when the allocation inside the visitor
            // failed, and `ok` stays true when the record was never reached.
            return found && ok ? Walk::Continue : Walk::Fail;
        };
        return walkLeaves(position, sizes, depth, -1, noUpperCheck, leaf) == Walk::Continue;
    });
}

extern "C" IMAGESTORE_API int32_t MM_AllocDefoliatedLeaves(MM_HANDLE root, MM_VECTOR sizes,
                                                           int32_t bytesPerPixel,
                                                           MM_IMAGE_HANDLE image) {
    return MM_AllocDefoliatedLeaf(root, MM_VECTOR{}, sizes, bytesPerPixel, 9, image);
}

extern "C" IMAGESTORE_API int32_t MM_ValidateLeaf(MM_HANDLE root, MM_VECTOR position,
                                                  MM_VECTOR sizes, int32_t depth) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (!leafSizesValid(sizes))
            return 0;
        auto leaf = [&](MM_VECTOR& p) -> Walk {
            MM_LEAF_RECORD r{};
            // A leaf not made yet has handle 0, which isLeafBlock rejects, so an image still being
            // allocated does not validate. Only the record and the descriptor are examined, not
            // the pixels.
            if (!readLeafRecord(root, MM_CalculateVectorIndex(p, sizes), &r) ||
                !isLeafBlock(r.Data))
                return Walk::Fail;
            return Walk::Continue;
        };
        return walkLeaves(position, sizes, depth, -1, noUpperCheck, leaf) == Walk::Continue;
    });
}

extern "C" IMAGESTORE_API int32_t MM_ValidateLeaves(MM_IMAGE_HANDLE image) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        // Starts as zeros, so if the boundaries are not filled in, the size check in
        // MM_ValidateLeaf refuses the call.
        MM_VECTOR sizes{};
        MM_InitBoundaries(image, &sizes, nullptr);
        return MM_ValidateLeaf(MM_GetDataRoot(image), MM_VECTOR{}, sizes, 9);
    });
}

extern "C" IMAGESTORE_API int32_t MM_SetDataRoot(MM_IMAGE_HANDLE image, MM_HANDLE root) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        // Held over both steps, so that other users of the store do not come between the new root
        // and the placement of its leaves.
        VolumeGuard v;
        if (!v)
            return 0;
        {
            // The header access ends with this scope, before the placement reads the root back
            // from the image and possibly shortens its file.
            HeaderAccess h(image, MM_UNLOCK_WRITTEN_LATER);
            if (!h)
                return 0;
            h->DataRoot = root;
        }
        return placeSingleFileLeaves(image) ? 1 : 0;
    });
}

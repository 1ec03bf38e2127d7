// Whole leaves copied between an image and a caller's buffer.
#include "image_access.h"

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>

namespace imagestore {

namespace {

// Tells the shared copy helpers which way the bytes go: IntoBuffer reads the leaf, IntoLeaf
// overwrites it. It also selects how pages are faulted in and how the leaf is unlocked afterwards.
enum class Direction { IntoBuffer, IntoLeaf };

// Faults the pages of a whole leaf in with one call, readable or writable,
// where copying into a fresh view would take one fault per page. A kernel
// without the advice leaves the pages to be faulted as they are touched.
void populate(void* bytes, uint32_t size, Direction direction) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // madvise takes only a page-aligned start, so the start is rounded down while the end stays
    // exact. With 4096-byte pages, an address of 65636 and a size of 5000, the call covers 65536
    // up to 70636, which is 5100 bytes.
    const auto first = reinterpret_cast<uintptr_t>(bytes) / page * page;
    const auto end = reinterpret_cast<uintptr_t>(bytes) + size;
    // The result is ignored on purpose: this only saves faults, and the copy that follows gives
    // the same bytes without it.
    madvise(reinterpret_cast<void*>(first), end - first,
            direction == Direction::IntoLeaf ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
}

// Copies `count` bytes from `offset` on between the leaf and the buffer;
// the range lies inside the leaf.
int32_t copyLeafRange(MM_HANDLE leaf, uint32_t offset, void* buffer, uint32_t count,
                      Direction direction) {
    // The copy through the block's file is tried first. Only NoView leads on to the locked view
    // below; any other result is final, so a failed file copy returns 0 and is not tried again
    // through the view.
    const FileCopyResult viaFile = copyBlockFile(
        leaf, buffer, count,
        direction == Direction::IntoLeaf ? BlockFileCopy::IntoBlock : BlockFileCopy::IntoBuffer,
        offset);
    if (viaFile != FileCopyResult::NoView)
        return viaFile == FileCopyResult::Copied ? 1 : 0;
    auto* bytes = static_cast<uint8_t*>(MM_Lock(leaf, 0));
    if (bytes == nullptr)
        return 0;
    // Only the pages of the range are faulted in, not those of the whole leaf, so a small part of
    // a large leaf stays cheap.
    populate(bytes + offset, count, direction);
    if (direction == Direction::IntoBuffer) {
        std::memcpy(buffer, bytes + offset, count);
        // The unlock mode must match the direction: a read leaves the leaf unchanged, while the
        // other branch has to report that its bytes were written.
        MM_Unlock(leaf, MM_UNLOCK_READ);
    } else {
        std::memcpy(bytes + offset, buffer, count);
        MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
    }
    return 1;
}

// Fills part of a leaf from an open file, with the same two ways as copyLeafRange: file to file
// first, the locked view only on NoView. The caller has already checked that the range lies inside
// the leaf.
int32_t copyFileToLeafRange(MM_HANDLE leaf, uint32_t offset, int source, uint64_t sourceOffset,
                            uint32_t count) {
    const FileCopyResult viaFile = copyFileIntoBlock(leaf, source, sourceOffset, count, offset);
    if (viaFile != FileCopyResult::NoView)
        return viaFile == FileCopyResult::Copied ? 1 : 0;
    auto* bytes = static_cast<uint8_t*>(MM_Lock(leaf, 0));
    if (bytes == nullptr)
        return 0;
    populate(bytes + offset, count, Direction::IntoLeaf);
    // The direction is seen from the memory side: the view plays the buffer here, so IntoBuffer
    // reads from the source file into the leaf.
    const bool read = transferAll(source, reinterpret_cast<char*>(bytes + offset), count,
                                  static_cast<off_t>(sourceOffset), BlockFileCopy::IntoBuffer);
    // Unlocked as written even when the read failed, because part of the range may have been
    // overwritten by then. The failure is still reported through the return value.
    MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
    return read ? 1 : 0;
}

// The mirror of copyFileToLeafRange: the leaf is the source and the caller's file the target, so
// the view is faulted in for reading and unlocked as read.
int32_t copyLeafRangeToFile(MM_HANDLE leaf, uint32_t offset, int target, uint64_t targetOffset,
                            uint32_t count) {
    const FileCopyResult viaFile = copyBlockIntoFile(leaf, offset, count, target, targetOffset);
    if (viaFile != FileCopyResult::NoView)
        return viaFile == FileCopyResult::Copied ? 1 : 0;
    auto* bytes = static_cast<uint8_t*>(MM_Lock(leaf, 0));
    if (bytes == nullptr)
        return 0;
    populate(bytes + offset, count, Direction::IntoBuffer);
    // IntoBlock here means from memory into the file, the opposite of the call in
    // copyFileToLeafRange.
    const bool written = transferAll(target, reinterpret_cast<char*>(bytes + offset), count,
                                     static_cast<off_t>(targetOffset), BlockFileCopy::IntoBlock);
    MM_Unlock(leaf, MM_UNLOCK_READ);
    return written ? 1 : 0;
}

// The leaf at the position when [offset, offset + count) lies inside it, or 0.
MM_HANDLE leafHolding(MM_IMAGE_HANDLE image, const MM_VECTOR* position, uint32_t offset,
                      uint32_t count) {
    // An empty range is refused rather than treated as a copy that trivially succeeds, so the part
    // functions return 0 for a count of 0.
    if (position == nullptr || count == 0 || !MM_IsValidImageHandle(image))
        return 0;
    const MM_HANDLE leaf = MM_GetData(image, *position);
    const uint32_t leafSize = leaf != 0 ? MM_GetHandleSize(leaf) : 0;
    // The offset is compared first so that the subtraction cannot wrap, and offset + count is
    // never formed, as it could overflow 32 bits. In a leaf of 1000 bytes, offset 900 with count
    // 200 fails because only 100 bytes are left. A missing leaf has size 0 and fails for any
    // count.
    return offset <= leafSize && count <= leafSize - offset ? leaf : 0;
}

int32_t copyLeaf(MM_IMAGE_HANDLE image, const MM_VECTOR& position, void* buffer, uint32_t size,
                 Direction direction) {
    if (buffer == nullptr || !MM_IsValidImageHandle(image))
        return 0;
    const MM_HANDLE leaf = MM_GetData(image, position);
    if (leaf == 0)
        return 0;
    const uint32_t leafSize = MM_GetHandleSize(leaf);
    // The buffer must hold the whole leaf but may be larger: for a leaf of 1000 bytes a size of
    // 999 is refused, and a size of 4096 copies 1000 bytes and leaves the rest alone.
    if (leafSize == 0 || size < leafSize)
        return 0;
    return copyLeafRange(leaf, 0, buffer, leafSize, direction);
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_ReadBufferFromLeaf(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                        void* buffer, uint32_t bufferSize) {
    return guarded<int32_t>(
        0, [&] { return copyLeaf(image, position, buffer, bufferSize, Direction::IntoBuffer); });
}

extern "C" IMAGESTORE_API int32_t MM_ReadBufferFromLeaf_ptr(MM_IMAGE_HANDLE image,
                                                            const MM_VECTOR* position, void* buffer,
                                                            uint32_t bufferSize) {
    return position ? MM_ReadBufferFromLeaf(image, *position, buffer, bufferSize) : 0;
}

extern "C" IMAGESTORE_API int32_t MM_WriteBufferToLeaf(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                       const void* data, uint32_t dataSize) {
    return guarded<int32_t>(0, [&] {
        // The const is cast away only because copyLeaf serves both directions with one pointer
        // type; with IntoLeaf the buffer is the source.
        return copyLeaf(image, position, const_cast<void*>(data), dataSize, Direction::IntoLeaf);
    });
}

extern "C" IMAGESTORE_API int32_t MM_WriteBufferToLeaf_ptr(MM_IMAGE_HANDLE image,
                                                           const MM_VECTOR* position,
                                                           const void* data, uint32_t dataSize) {
    return position ? MM_WriteBufferToLeaf(image, *position, data, dataSize) : 0;
}

extern "C" IMAGESTORE_API int32_t MM_WriteBufferToLeafPart(MM_IMAGE_HANDLE image,
                                                           const MM_VECTOR* position,
                                                           uint32_t offset, const void* data,
                                                           uint32_t dataSize) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        // A null buffer is turned into leaf 0 before any lookup, so a single test below covers a
        // bad buffer, a bad image or position, and a range outside the leaf.
        const MM_HANDLE leaf =
            data != nullptr ? leafHolding(image, position, offset, dataSize) : MM_HANDLE{0};
        return leaf != 0 ? copyLeafRange(leaf, offset, const_cast<void*>(data), dataSize,
                                         Direction::IntoLeaf)
                         : 0;
    });
}

extern "C" IMAGESTORE_API int32_t MM_ReadBufferFromLeafPart(MM_IMAGE_HANDLE image,
                                                            const MM_VECTOR* position,
                                                            uint32_t offset, void* buffer,
                                                            uint32_t dataSize) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        const MM_HANDLE leaf =
            buffer != nullptr ? leafHolding(image, position, offset, dataSize) : MM_HANDLE{0};
        return leaf != 0 ? copyLeafRange(leaf, offset, buffer, dataSize, Direction::IntoBuffer) : 0;
    });
}

extern "C" IMAGESTORE_API int32_t MM_WriteFileToLeafPart(MM_IMAGE_HANDLE image,
                                                         const MM_VECTOR* position, uint32_t offset,
                                                         int32_t fd, uint64_t fileOffset,
                                                         uint32_t dataSize) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        const MM_HANDLE leaf = fd >= 0 ? leafHolding(image, position, offset, dataSize) : 0;
        return leaf != 0 ? copyFileToLeafRange(leaf, offset, fd, fileOffset, dataSize) : 0;
    });
}

extern "C" IMAGESTORE_API int32_t MM_WriteLeafPartToFile(MM_IMAGE_HANDLE image,
                                                         const MM_VECTOR* position, uint32_t offset,
                                                         int32_t fd, uint64_t fileOffset,
                                                         uint32_t dataSize) {
    // With a size of 100 the highest offset accepted is INT64_MAX - 100, whose range ends exactly
    // at INT64_MAX. The subtraction cannot go below zero, as the size has only 32 bits.
    return guarded<int32_t>(0, [&]() -> int32_t {
        // The file's offsets are signed: a range past their end is refused.
        if (fd < 0 || fileOffset > static_cast<uint64_t>(INT64_MAX) - dataSize)
            return 0;
        const MM_HANDLE leaf = leafHolding(image, position, offset, dataSize);
        return leaf != 0 ? copyLeafRangeToFile(leaf, offset, fd, fileOffset, dataSize) : 0;
    });
}

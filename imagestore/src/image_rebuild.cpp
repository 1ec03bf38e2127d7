// Rebuilding an image whose block files are still there but whose
// descriptors are gone: the slot is taken again, each block the header and
// the leaf index name gets its descriptor back from its file, and the image
// is listed again.
#include "image_access.h"
#include "store_trace.h"

#include <cstring>

namespace imagestore {

namespace {

uint32_t fileBlockSize(MM_HANDLE block) {
    int64_t size = platform::ipc::fileSize(blockFilePath(block));
    return size > 0 && size <= int64_t(UINT32_MAX) ? static_cast<uint32_t>(size) : 0;
}

bool hasDescriptorBlock(MM_IMAGE_HANDLE image) {
    VolumeGuard v;
    MM_DESCRIPTOR_BLOCK d{};
    return v && getDescriptor(image, &d) && d.BlockSize != 0;
}

// Gives a block of the image's slot that has no descriptor one from its
// file, owned by the image; the slot's last block becomes this one. A block
// that has a descriptor, or no file, is left as it is (false).
bool reclaimBlock(MM_IMAGE_HANDLE image, MM_HANDLE block) {
    if (block == 0 || blockOf(block) == 0 || slotOf(block) != slotOf(image))
        return false;
    VolumeGuard v;
    if (!v)
        return false;
    MM_DESCRIPTOR_BLOCK* d = descriptorEntry(block);
    if (!d || d->BlockSize != 0)
        return false;
    uint32_t size = fileBlockSize(block);
    if (size == 0)
        return false;
    MM_DESCRIPTOR_BLOCK n{};
    n.FileOffset = 0; // the backing exists: it must not be made anew
    n.BlockSize = size;
    n.Owner = image;
    n.Generation = d->Generation + 1;
    *d = n;
    descriptorEntry(slotOf(image))->FileOffset = blockOf(block); // LastBlock
    return true;
}

// Takes the slot (when free) with the capacity and gives the header its
// descriptor back. *took tells whether the slot was free.
bool reclaimHeader(MM_IMAGE_HANDLE image, uint32_t capacity, bool* took) {
    VolumeGuard v;
    if (!v)
        return false;
    uint32_t slot = slotOf(image);
    if (fileBlockSize(image) < kHeaderBlockSize) {
        STORE_TRACE(1, "*** MM_RebuildImage() Handle (%x) has no header file\n", image);
        return false;
    }
    MM_DESCRIPTOR_BLOCK p{};
    if (!getDescriptor(slot, &p))
        return false;
    *took = p.BlockSize == 0;
    if (*took && !takeSlot(slot, capacity))
        return false;
    dropCachedSlot(slot);
    getDescriptor(slot, &p);
    if (!*took)
        p.Generation += 1; // views of the slot's old descriptors are stale
    p.FileOffset = 0;      // LastBlock
    p.BlockSize = capacity;
    p.Owner = 0; // LockCount
    setDescriptor(slot, p);
    MM_DESCRIPTOR_BLOCK* d = descriptorEntry(image);
    if (!d) {
        freeSlot(slot);
        return false;
    }
    MM_DESCRIPTOR_BLOCK header{};
    header.FileOffset = 0;
    header.BlockSize = kHeaderBlockSize;
    header.Owner = MM_IMAGE_TAG;
    header.Generation = d->Generation + 1;
    *d = header;
    v.header()->LastHandle = image;
    return true;
}

void reclaimMaps(MM_IMAGE_HANDLE image, const MM_IMAGE_HEADER& h) {
    reclaimBlock(image, h.MapTable);
    BlockAccess maps(h.MapTable, MM_UNLOCK_READ);
    if (!maps)
        return;
    int16_t channelDim = static_cast<int16_t>(h.ChannelDim);
    uint32_t channels = channelDim < 1 || channelDim > 9 ? 1 : h.Dim[channelDim].Size;
    channels = std::min(channels, MM_GetHandleSize(h.MapTable) / uint32_t(sizeof(MM_CHANNEL_MAP)));
    for (uint32_t k = 0; k < channels; ++k) {
        MM_CHANNEL_MAP r;
        std::memcpy(&r, maps.data() + sizeof r * k, sizeof r);
        reclaimBlock(image, r.Map);
    }
}

// The root, the index blocks it names up to the first empty entry, and the
// leaves they name up to the first empty record.
bool reclaimLeaves(MM_IMAGE_HANDLE image, MM_HANDLE root) {
    reclaimBlock(image, root);
    BlockAccess r(root, MM_UNLOCK_READ);
    if (!r)
        return false;
    uint32_t entries = MM_GetHandleSize(root) / 4;
    for (uint32_t e = 0; e < entries; ++e) {
        MM_HANDLE index;
        std::memcpy(&index, r.data() + 4ull * e, 4);
        if (index == 0)
            break;
        if (!reclaimBlock(image, index))
            continue;
        BlockAccess b(index, MM_UNLOCK_READ);
        if (!b)
            continue;
        uint32_t records = std::min<uint32_t>(MM_LEAVES_PER_INDEX_BLOCK,
                                              MM_GetHandleSize(index) / sizeof(MM_LEAF_RECORD));
        for (uint32_t k = 0; k < records; ++k) {
            MM_LEAF_RECORD rec;
            std::memcpy(&rec, b.data() + sizeof rec * k, sizeof rec);
            if (rec.Data == 0)
                return true;
            reclaimBlock(image, rec.Data);
        }
    }
    return true;
}

// Steps behind the header: every block the header names, then the leaf
// index. The image's name goes to `name`.
bool reclaimBlocks(MM_IMAGE_HANDLE image, uint32_t leaves, uint32_t bound, char (&name)[256]) {
    MM_IMAGE_HEADER h;
    {
        HeaderAccess header(image, MM_UNLOCK_READ);
        if (!header)
            return false;
        std::memcpy(&h, header.data(), sizeof h);
    }
    uint64_t n = 1;
    for (int d = 2; d < 10; ++d)
        n *= h.Dim[d].Size;
    if (leaves < n && bound < n) {
        STORE_TRACE(1, "*** MM_RebuildImage() Handle (%x) has %llu leaves\n", image,
                    static_cast<unsigned long long>(n));
        return false;
    }
    for (MM_HANDLE block : {h.Colours, h.AllColours, h.ThumbNail, h.UserField, h.Comment})
        reclaimBlock(image, block);
    reclaimMaps(image, h);
    if (!reclaimLeaves(image, h.DataRoot))
        return false;
    std::memcpy(name, h.ImageName, sizeof name);
    name[sizeof name - 1] = 0;
    return true;
}

// A rebuild that fails gives the slot back; the image's files stay where
// they are, so that a later rebuild can still find them.
void giveBackSlot(MM_IMAGE_HANDLE image) {
    {
        VolumeGuard v;
        if (!v)
            return;
        dropCachedSlot(slotOf(image));
        freeSlot(slotOf(image));
    }
    MM_PurgeDirtyBlocks();
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_RebuildImage(MM_IMAGE_HANDLE image, uint32_t leaves,
                                                  uint32_t bound) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (slotOf(image) < 3)
            return 1;
        if (blockOf(image) != 0 || !peekVolume())
            return 0;
        // An image that is still there is not rebuilt over: the default
        // image stays unlisted, and a listed image keeps its locks. A list
        // entry left without its image goes, so the image is listed once.
        if (image == store().defaultImage)
            return 1;
        if (imagePosition(image) >= 0) {
            if (hasDescriptorBlock(image))
                return 1;
            if (lockChange() == 0) {
                if (unlistImage(image))
                    notifyChange();
                unlockChange();
            }
        }
        uint64_t capacity = uint64_t(leaves) + kExtraCapacity;
        if (bound > capacity)
            capacity = uint64_t(bound) + 10;
        if (capacity > MM_BLOCK_MASK)
            return 0;
        bool took = false;
        if (!reclaimHeader(image, static_cast<uint32_t>(capacity), &took))
            return 0;
        char name[256] = {};
        bool listed = false;
        if (reclaimBlocks(image, leaves, bound, name)) {
            bool changeHeld = lockChange() == 0;
            listed = MM_AddImage(image, name) != 0;
            if (changeHeld) {
                if (listed)
                    notifyChange();
                unlockChange();
            }
        }
        if (!listed) {
            giveBackSlot(image);
            return 0;
        }
        VolumeGuard v;
        if (v)
            flushTables();
        return 1;
    });
}

// The image list as a process that ended while it held the volume may leave
// it: a move of entries stopped half-way shows an image twice, leaves a gap
// that ends every walk of the list early, or keeps the entry of a freed
// slot. The listed images that still have a header keep their order.
#include "image_access.h"
#include "store_trace.h"

#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace imagestore {

namespace {

bool hasOwnedHeader(MM_IMAGE_HANDLE image) {
    const MM_DESCRIPTOR_BLOCK* d = descriptorEntry(image);
    return d && d->BlockSize != 0 &&
           (d->Owner == MM_IMAGE_TAG || d->Owner == MM_SELECTOR_TAG ||
            d->Owner == MM_SELECTOR_TAG_UC || d->Owner == MM_CONSTRUCTOR_TAG);
}

} // namespace

void repairImageList() {
    Store& s = store();
    if (!s.header || !s.listView || !s.namesView)
        return;
    struct Entry {
        MM_IMAGE_HANDLE handle;
        std::array<char, 256> name;
    };
    std::vector<Entry> kept;
    std::unordered_set<MM_IMAGE_HANDLE> seen;
    bool whole = true;
    for (uint32_t i = 0; i < kSlots; ++i) {
        MM_IMAGE_HANDLE h = getImageHandle(i);
        if (h == 0)
            continue;
        if (blockOf(h) != 0 || !seen.insert(h).second || !hasOwnedHeader(h)) {
            whole = false;
            continue;
        }
        whole = whole && i == kept.size();
        Entry e{h, {}};
        std::memcpy(e.name.data(), getImageName(i), e.name.size());
        kept.push_back(e);
    }
    if (whole && kept.size() == s.header->Images)
        return;
    STORE_TRACE(1, "*** RepairImageList() %u images listed, %zu kept\n", s.header->Images,
                kept.size());
    for (uint32_t i = 0; i < kSlots; ++i) {
        if (i < kept.size()) {
            setImageHandle(i, kept[i].handle);
            std::memcpy(const_cast<char*>(getImageName(i)), kept[i].name.data(), 256);
        } else if (getImageHandle(i) != 0 || getImageName(i)[0] != 0) {
            setImageHandle(i, 0);
            setImageName(i, "");
        }
    }
    s.header->Images = static_cast<uint32_t>(kept.size());
}

} // namespace imagestore

// The store's default image: a hidden image whose header and LUT new images
// copy. Made once per store and never listed.
#include "store.h"

namespace imagestore {

bool ensureDefaultImage() {
    Store& s = store();
    MM_DISK_INFO* h = s.header;
    MM_DESCRIPTOR_BLOCK slot2{};
    getDescriptor(2, &slot2);
    if (h->DefaultImage == 0 && slot2.BlockSize == kHeaderBlockSize) {
        // Stores of older versions kept it under handle 1.
        h->DefaultImage = 1;
    } else if (h->DefaultImage == 0) {
        MM_IMAGE_HANDLE image = allocImageHeader(kHeaderBlockSize, MM_IMAGE_TAG, 1);
        if (image == 0)
            return false;
        h->DefaultImage = image;
    }
    s.defaultImage = h->DefaultImage;
    return true;
}

} // namespace imagestore

// Replacing a block an image's header names by a new one.
#include "image_access.h"

namespace imagestore {

bool replaceBlock(MM_IMAGE_HANDLE image, MM_HANDLE old, uint32_t size,
                  const std::function<void(uint8_t*)>& fill,
                  const std::function<bool(MM_HANDLE)>& install) {
    MM_HANDLE made = MM_Alloc(size, image);
    if (!made)
        return false;
    {
        BlockAccess w(made, MM_UNLOCK_WRITTEN_NOW);
        if (!w) {
            MM_Free(made);
            return false;
        }
        fill(w.data());
    }
    if (!install(made)) {
        MM_Free(made);
        return false;
    }
    if (old)
        MM_Free(old);
    return true;
}

} // namespace imagestore

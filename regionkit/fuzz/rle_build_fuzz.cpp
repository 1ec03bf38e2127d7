// Mask building over hostile chain blocks: the bytes become a chain block,
// its mask is made, its runs are checked against the mask rules and both
// blocks are freed.
#include "rle_build.h"
#include "rle_mask.h"

#include "platform/global_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == 0)
        return 0;
    if (size != 0) {
        std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
    }
    const std::uint32_t mask = regionkit::CreateMaskFromChain(block);
    if (mask != 0) {
        regionkit::LockedMask locked(mask);
        if (!locked)
            std::abort();
        const RLE* last = nullptr;
        for (const RLE& r : locked.runs()) {
            // Rows ascend; runs of one row are apart and left to right.
            if (r.Start > r.End || r.Object != 0 ||
                (last &&
                 (r.Line < last->Line || (r.Line == last->Line && r.Start <= last->End + 1))))
                std::abort();
            last = &r;
        }
    }
    GlobalFree(mask);
    GlobalFree(block);
    return 0;
}

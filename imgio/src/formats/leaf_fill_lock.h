// A leaf locked while a reader fills it. Its pages are mapped in one call
// rather than one fault per page (where the system cannot, the fill faults
// them in as before). The unlock marks the leaf modified and leaves its
// write to disk to the store's cache, as the pages are shared with every
// process already: writing each plane back at once costs a reader most of
// its time.
#pragma once

#include "imagestore/imagestore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace imgio {

class LeafFillLock {
public:
    // Locks the leaf at the position when it holds at least `bytes`.
    LeafFillLock(MM_IMAGE_HANDLE image, const MM_VECTOR& position, size_t bytes) {
        MM_VECTOR at = position;
        leaf_ = MM_GetData_ptr(image, &at);
        if (leaf_ != 0 && MM_GetHandleSize(leaf_) >= bytes)
            data_ = static_cast<uint8_t*>(MM_Lock(leaf_, 0));
        if (data_ && bytes > 0) {
            const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
            const uintptr_t begin = reinterpret_cast<uintptr_t>(data_) / page * page;
            const uintptr_t end = reinterpret_cast<uintptr_t>(data_) + bytes;
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
        }
    }
    ~LeafFillLock() {
        if (data_)
            MM_Unlock(leaf_, MM_UNLOCK_WRITTEN_LATER);
    }
    LeafFillLock(const LeafFillLock&) = delete;
    LeafFillLock& operator=(const LeafFillLock&) = delete;

    // Null when the leaf is missing, too small or not locked.
    uint8_t* data() const { return data_; }

private:
    MM_HANDLE leaf_ = 0;
    uint8_t* data_ = nullptr;
};

} // namespace imgio

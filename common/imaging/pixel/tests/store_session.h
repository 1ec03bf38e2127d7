// A disk store in a test folder, reached through libimagestore.so's exports
// only, with a wait for the leaf allocation of new images.
#pragma once

#include "testsupport/disk_store.h"

namespace pixeltest {

class StoreSession : public testsupport::DiskStoreTest {
protected:
    StoreSession() : DiskStoreTest(true) {}

    // A new image whose leaves all exist.
    MM_IMAGE_HANDLE create(uint32_t width, uint32_t height, uint32_t depth, int32_t type) {
        return waitForLeaves([&] { return MM_CreateStack(width, height, depth, type, 1); });
    }
};

inline MM_VECTOR plane(uint32_t z) {
    MM_VECTOR v{};
    v.Position[2] = z;
    return v;
}

} // namespace pixeltest

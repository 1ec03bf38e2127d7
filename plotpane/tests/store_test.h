// A disk store in a test folder with makers of images, plane data, channel
// 0's map table, LUT and map range, and the bytes of a global block.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/global_memory.h"
#include "testsupport/disk_store.h"

namespace plotpanetest {

// The length comes from GlobalSize, which may be larger than the size asked for, so callers should
// not rely on the exact length. If the lock fails, the result has that length but holds zeros.
inline std::vector<std::uint8_t> BlockBytes(HGLOBAL block) {
    std::vector<std::uint8_t> out(GlobalSize(block));
    if (const void* p = GlobalLock(block)) {
        std::memcpy(out.data(), p, out.size());
        GlobalUnlock(block);
    }
    return out;
}

// The bytes are in the machine's own order, and the explicit length keeps zero bytes inside the
// string. T has to be a plain value type without pointers of its own.
template <class T> std::string Raw(const std::vector<T>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

class StoreTest : public testsupport::DiskStoreTest {
protected:
    StoreTest() : DiskStoreTest(true) {}

    // The table is sized first, and only then is its handle fetched and filled. A failed ASSERT
    // leaves just this helper; the calling test runs on.
    void setMap(MM_IMAGE_HANDLE image, const std::vector<std::uint8_t>& table) {
        ASSERT_EQ(MM_SetChannelMap(image, MM_VECTOR{}, std::uint32_t(table.size())), 1);
        const MM_HANDLE h = MM_GetChannelMap(image, MM_VECTOR{});
        ASSERT_NE(h, 0u);
        std::memcpy(MM_Lock(h, 0), table.data(), table.size());
        MM_Unlock(h, MM_UNLOCK_WRITTEN_NOW);
    }
    void setLut(MM_IMAGE_HANDLE image, const MM_LUT& lut) {
        ASSERT_EQ(MM_SetChannelLUT(image, MM_VECTOR{}, lut.Entry), 1);
    }
    void setRange(MM_IMAGE_HANDLE image, double low, double high) {
        ASSERT_EQ(MM_SetChannelMapMin(image, MM_VECTOR{}, low), 1);
        ASSERT_EQ(MM_SetChannelMapMax(image, MM_VECTOR{}, high), 1);
    }
    // Without a position the plane goes to the leaf at the zero vector.
    void write(MM_IMAGE_HANDLE image, const std::string& plane, MM_VECTOR at = {}) {
        ASSERT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), std::uint32_t(plane.size())), 1);
    }
};

} // namespace plotpanetest

// Allocating, locking, unlocking and freeing blocks, and the handle checks.
#include "image_access.h"
#include "store_fixture.h"

#include "testsupport/std_regex.h"
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

using namespace storetest;
namespace fs = std::filesystem;

namespace blocks_test {

class BlockTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        trace_.emplace();
        ext_ = MM_Alloc(4096, MM_EXTENDED_TAG);
        ASSERT_NE(ext_, 0u);
    }
    void TearDown() override {
        trace_.reset();
        StoreTest::TearDown();
    }
    uint32_t lockCount(MM_HANDLE h) { return descriptor(h >> MM_SLOT_SHIFT).Owner; }
    bool tracedText(const std::string& text) { return trace_->has(text); }

    MM_HANDLE ext_ = 0;
    std::optional<TraceCapture> trace_;
};

TEST_F(BlockTest, TwoLocksShareOneAddressAndCountInTheSlot) {
    MM_HANDLE leaf = MM_Alloc(256, ext_);
    void* a = MM_Lock(leaf, 0);
    void* b = MM_Lock(leaf, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(lockCount(leaf), 2u);
    EXPECT_EQ(MM_Unlock(leaf, 0), 1);
    EXPECT_EQ(MM_Unlock(leaf, 0), 1);
    EXPECT_EQ(lockCount(leaf), 0u);
    // A further unlock finds no lock of this process: 0, count unchanged.
    EXPECT_EQ(MM_Unlock(leaf, 0), 0);
    EXPECT_EQ(lockCount(leaf), 0u);
}

// A new leaf reads as zeros at its first lock; what is written and unlocked
// "written now" is in the leaf's file when MM_Unlock returns, whether that
// unlock ends the last lock (the view goes) or another lock keeps the view,
// and the next lock shows it.
TEST_F(BlockTest, WrittenNowIsInTheFileWhenTheUnlockReturns) {
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "another lock held" : "the last lock");
        const uint32_t size = 3 * 4096 + 100;
        MM_HANDLE leaf = MM_Alloc(size, ext_);
        auto* p = static_cast<unsigned char*>(MM_Lock(leaf, 0));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::count(p, p + size, 0), std::ptrdiff_t(size));
        if (nested) {
            ASSERT_EQ(MM_Lock(leaf, 0), p);
        }
        std::string bytes(size, '\0');
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = char('a' + i % 23);
        std::memcpy(p, bytes.data(), size);
        EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW), 1);
        EXPECT_EQ(testsupport::readFile(imagestore::blockFilePath(leaf)), bytes);
        if (nested) {
            EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_READ), 1);
        }
        EXPECT_EQ(lockCount(leaf), 0u);
        auto* again = static_cast<char*>(MM_Lock(leaf, 0));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(std::string(again, size), bytes);
        EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_READ), 1);
        EXPECT_EQ(MM_Free(leaf), 1);
    }
}

TEST_F(BlockTest, UnlockOfABlockNeverLockedFailsAndTraces) {
    g_iTraceLevel = 1;
    MM_HANDLE leaf = MM_AllocNewLeaf(64, ext_);
    EXPECT_EQ(MM_Unlock(leaf, 0), 0);
    MM_Lock(ext_, 0);
    MM_Unlock(ext_, 0);
    EXPECT_EQ(MM_Unlock(ext_, 0), 0);
    EXPECT_TRUE(tracedText("MM_Unlock() 2  Handle (300000) Lock Count (0) block is not locked\n"));
}

TEST_F(BlockTest, LockAndUnlockTraceTheCountAtLevelTwo) {
    MM_HANDLE leaf = MM_Alloc(64, ext_);
    g_iTraceLevel = 1;
    MM_Lock(leaf, 0);
    MM_Unlock(leaf, 0);
    EXPECT_TRUE(trace_->all().empty());
    g_iTraceLevel = 2;
    MM_Lock(leaf, 0);
    MM_Unlock(leaf, 2);
    EXPECT_TRUE(tracedText("MM_Lock()  Handle (300001) Lock Count (1)\n"));
    EXPECT_TRUE(tracedText("MM_Unlock() 2  Handle (300001) Lock Count (0)\n"));
}

TEST_F(BlockTest, FullSlotRefusesAndReusesExactlyTheFreedIndex) {
    // An extended slot has 255 entries; entry 0 is the slot's own block.
    for (uint32_t i = 1; i < 255; ++i)
        ASSERT_EQ(MM_AllocNewLeaf(16, ext_), ext_ | i);
    EXPECT_EQ(MM_AllocNewLeaf(16, ext_), 0u);
    ASSERT_EQ(MM_Free(ext_ | 100), 1);
    EXPECT_EQ(MM_AllocNewLeaf(16, ext_), ext_ | 100);
    EXPECT_EQ(MM_AllocNewLeaf(16, ext_), 0u);
}

TEST_F(BlockTest, FailureResults) {
    g_iTraceLevel = 1;
    MM_HANDLE leaf = MM_Alloc(64, ext_);
    struct Case {
        const char* what;
        MM_HANDLE handle;
    } cases[] = {
        {"zero", 0},
        {"primary entry", 3},
        {"slot never taken", 0x00700000},
        {"slot out of range", 0xFFF00001},
        {"free entry", ext_ | 200},
        {"index past the capacity", ext_ | 255},
        {"index far past the capacity", ext_ | 0xFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MM_Lock(c.handle, 0), nullptr);
        EXPECT_EQ(MM_Unlock(c.handle, 0), 0);
        EXPECT_EQ(MM_GetHandleSize(c.handle), 0u);
        if (c.handle != 3) {
            EXPECT_EQ(MM_Free(c.handle), 0);
        }
    }
    EXPECT_EQ(MM_GetHandleSize(leaf), 64u);
    EXPECT_EQ(MM_AllocNewLeaf(0, ext_), 0u);
    EXPECT_TRUE(tracedText("MM_AllocNewLeaf() block size = 0\n"));
    EXPECT_EQ(MM_Alloc(0, MM_EXTENDED_TAG), 0u);
    EXPECT_EQ(MM_AllocNewLeaf(16, 0x00700000), 0u); // owner slot not taken
    EXPECT_EQ(MM_AllocNewLeaf(16, leaf), 0u);       // owner is no slot header
    EXPECT_EQ(MM_ReAlloc(leaf, 128), 0u);
    EXPECT_TRUE(tracedText("*** MM_ReAlloc() not implemented\n"));
    EXPECT_EQ(MM_PageLock(leaf), 1);
    EXPECT_EQ(MM_PageUnlock(leaf), 1);
}

TEST_F(BlockTest, HeaderOfASlotWithLocksIsNotFreed) {
    g_iTraceLevel = 1;
    MM_HANDLE leaf = MM_Alloc(64, ext_);
    ASSERT_NE(MM_Lock(leaf, 0), nullptr);
    EXPECT_EQ(MM_Free(ext_), 0);
    EXPECT_TRUE(tracedText("MM_Free() Delete Handle (300000) failed\n"));
    EXPECT_EQ(MM_GetHandleSize(ext_), 4096u);
    MM_Unlock(leaf, 0);
    EXPECT_EQ(MM_Free(ext_), 1);
    EXPECT_EQ(MM_GetHandleSize(ext_), 0u);
    EXPECT_EQ(MM_IsValidHandle(ext_), 0);
}

TEST_F(BlockTest, FreeingALockedLeafGivesBackItsLocks) {
    MM_HANDLE leaf = MM_Alloc(64, ext_);
    ASSERT_NE(MM_Lock(leaf, 0), nullptr);
    ASSERT_NE(MM_Lock(leaf, 0), nullptr);
    EXPECT_EQ(MM_Free(leaf), 1);
    // The slot does not stay locked for ever.
    EXPECT_EQ(lockCount(ext_), 0u);
    EXPECT_EQ(MM_Free(ext_), 1);
}

TEST_F(BlockTest, ReusedSlotNeverShowsTheOldBlock) {
    auto* p = static_cast<char*>(MM_Lock(ext_, 0));
    ASSERT_NE(p, nullptr);
    std::memset(p, 'A', 4096);
    MM_Unlock(ext_, 1);
    uint32_t generation = descriptor(ext_ >> MM_SLOT_SHIFT).Generation;
    ASSERT_EQ(MM_Free(ext_), 1);
    MM_HANDLE again = MM_Alloc(4096, MM_EXTENDED_TAG);
    ASSERT_EQ(again, ext_);
    EXPECT_EQ(descriptor(again >> MM_SLOT_SHIFT).Generation, generation + 1);
    auto* q = static_cast<char*>(MM_Lock(again, 0));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[4095], 0);
    MM_Unlock(again, 0);
}

TEST_F(BlockTest, HandleChecks) {
    MM_HANDLE leaf = MM_Alloc(64, ext_);
    MM_IMAGE_HANDLE def = s().defaultImage;
    ASSERT_EQ(def, 0x00200000u);
    EXPECT_EQ(MM_IsValidHandle(ext_), 1);
    EXPECT_EQ(MM_IsValidHandle(def), 1);
    EXPECT_EQ(MM_IsValidHandle(leaf), 0); // a leaf is no slot header
    EXPECT_EQ(MM_IsValidHandle(0), 0);
    EXPECT_EQ(MM_IsValidImageHandle(def), 0); // never listed
    EXPECT_EQ(MM_IsValidImageHandle(leaf), 0);
    {
        imagestore::VolumeGuard v;
        imagestore::setImageHandle(0, ext_);
        imagestore::setImageHandle(1, def);
        v.header()->Images = 2;
    }
    EXPECT_EQ(MM_IsValidImageHandle(ext_), 1);
    EXPECT_EQ(MM_IsValidImageHandle(def), 2);
    // A listed handle counts as valid even when its descriptor has no tag.
    {
        imagestore::VolumeGuard v;
        imagestore::setImageHandle(2, 0x00900000);
        v.header()->Images = 3;
    }
    EXPECT_EQ(MM_IsValidHandle(0x00900000), 1);
    EXPECT_TRUE(imagestore::isBlockOfImage(leaf, ext_));
    EXPECT_FALSE(imagestore::isBlockOfImage(leaf, def));
    EXPECT_FALSE(imagestore::isAnySelector(ext_));
}

TEST_F(BlockTest, PurgesKeepLockedBlocksAndTraceThem) {
    g_iTraceLevel = 1;
    MM_HANDLE a = MM_Alloc(64, ext_);
    MM_HANDLE b = MM_Alloc(64, ext_);
    auto* pa = static_cast<char*>(MM_Lock(a, 0));
    std::memcpy(pa, "kept", 4);
    auto* pb = static_cast<char*>(MM_Lock(b, 0));
    std::memcpy(pb, "late", 4);
    MM_Unlock(b, MM_UNLOCK_WRITTEN_LATER);
    MM_HANDLE c = MM_Alloc(64, ext_);
    std::memcpy(MM_Lock(c, 0), "also", 4);
    MM_Unlock(c, MM_UNLOCK_WRITTEN_LATER);
    MM_PurgeDirtyBlocks();
    EXPECT_TRUE(tracedText("MM_PurgeDirtyBlocks() block 3145729 is locked\n"));
    // Every modified unlocked block is in its file when the purge returns.
    EXPECT_EQ(testsupport::readFile(imagestore::blockFilePath(b)).substr(0, 4), "late");
    EXPECT_EQ(testsupport::readFile(imagestore::blockFilePath(c)).substr(0, 4), "also");
    MM_PurgeCleanBlocks();
    // The locked view is still usable; the purged block reads back its bytes.
    EXPECT_EQ(std::memcmp(pa, "kept", 4), 0);
    MM_Unlock(a, 1);
    auto* again = static_cast<char*>(MM_Lock(b, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::memcmp(again, "late", 4), 0);
    MM_Unlock(b, 0);
}

TEST_F(BlockTest, LowMemoryWakesTheSweeperForLargeModifiedBlocks) {
    // The node's recorded view length decides: a block with a file of its
    // own records 0 and never counts as large.
    imagestore::freePhysicalMemory = [] { return uint64_t(1) << 20; };
    MM_HANDLE big = MM_Alloc(200000, ext_);
    MM_Lock(big, 0);
    MM_Unlock(big, MM_UNLOCK_WRITTEN_LATER);
    imagestore::CacheNode* n = s().cache.get(big, false);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->size, 0u);
    EXPECT_EQ(n->dirty.load(), 1u);
    // A node recorded as large is written back by the sweeper once released.
    n->size = 200000;
    s().cache.release(n);
    for (int i = 0; i < 200; ++i) {
        imagestore::CacheNode* m = s().cache.get(big, false);
        bool clean = m->dirty == 0;
        s().cache.release(m);
        if (clean)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FAIL() << "the sweeper did not write the block back";
}

TEST_F(BlockTest, CacheOfOneNodeRecyclesTheLeastRecentlyUsedView) {
    MM_Uninitialise();
    setNumber(kDefaultKey, "BlockCache", 1);
    MM_HANDLE ext = MM_Alloc(64, MM_EXTENDED_TAG);
    MM_HANDLE a = MM_Alloc(8, ext);
    MM_HANDLE b = MM_Alloc(8, ext);
    std::memcpy(MM_Lock(a, 0), "aaaa", 4);
    MM_Unlock(a, MM_UNLOCK_WRITTEN_LATER);
    std::memcpy(MM_Lock(b, 0), "bbbb", 4);
    // With the only node locked, no other block can be reached.
    g_iTraceLevel = 1;
    EXPECT_EQ(MM_Lock(a, 0), nullptr);
    EXPECT_TRUE(tracedText("*** GetMemoryBlock() out of blocks\n"));
    MM_Unlock(b, 1);
    auto* p = static_cast<char*>(MM_Lock(a, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "aaaa", 4), 0);
    MM_Unlock(a, 0);
}

// An access inside the store's hold to a block mapped already is counted on
// the cached view (which no other block may take meanwhile), not on the
// slot, and a change made through it marks the view modified; a block not
// mapped yet is locked as MM_Lock locks it.
TEST_F(BlockTest, AccessInsideTheStoreHoldCountsOnTheViewOnly) {
    MM_HANDLE leaf = MM_Alloc(64, ext_);
    struct ViewState {
        uint32_t locks, dirty;
    };
    auto view = [&] {
        imagestore::CacheNode* n = s().cache.get(leaf, false);
        const ViewState state = n ? ViewState{n->locks, n->dirty} : ViewState{99u, 99u};
        s().cache.release(n);
        return state;
    };
    {
        imagestore::BlockAccess first(leaf);
        ASSERT_TRUE(first);
        EXPECT_EQ(lockCount(leaf), 1u) << "not mapped yet: a lock of its own";
    }
    EXPECT_EQ(lockCount(leaf), 0u);
    EXPECT_EQ(view().dirty, 0u);
    {
        imagestore::BlockAccess again(leaf);
        ASSERT_TRUE(again);
        EXPECT_EQ(lockCount(leaf), 0u);
        EXPECT_EQ(view().locks, 1u);
        std::memcpy(again.data(), "abcd", 4);
        again.setMode(MM_UNLOCK_WRITTEN_LATER);
    }
    EXPECT_EQ(view().locks, 0u);
    EXPECT_EQ(view().dirty, 1u);
    auto* p = static_cast<char*>(MM_Lock(leaf, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    MM_Unlock(leaf, MM_UNLOCK_READ);
    EXPECT_EQ(lockCount(leaf), 0u);
}

} // namespace blocks_test

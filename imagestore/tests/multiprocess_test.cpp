// Two processes on one store: shared blocks, abandoned locks, reused slots.
#include "multiprocess_fixture.h"

#include <cstring>

using namespace storetest;

TEST_P(SharedStoreTest, BlockWrittenInOneProcessIsReadInTheOther) {
    // This process writes, the helper reads.
    MM_HANDLE mine = MM_Alloc(64, MM_EXTENDED_TAG);
    ASSERT_NE(mine, 0u);
    std::memcpy(MM_Lock(mine, 0), "from parent", 11);
    ASSERT_EQ(MM_Unlock(mine, MM_UNLOCK_WRITTEN_NOW), 1);
    Helper reader({"read", hex(mine), "11"});
    EXPECT_EQ(reader.rest(), "from parent");
    EXPECT_EQ(reader.exitCode(), 0);
    // The helper writes, this process reads; both see one header.
    Helper writer({"write", "32", "from helper"});
    MM_HANDLE theirs = parseHandle(writer.line());
    ASSERT_EQ(writer.exitCode(), 0);
    EXPECT_NE(theirs, mine);
    auto* p = static_cast<const char*>(MM_Lock(theirs, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, 11), "from helper");
    MM_Unlock(theirs, 0);
    EXPECT_EQ(s().header->LastHandle, theirs);
}

TEST_P(SharedStoreTest, ProcessKilledHoldingTheVolumeDoesNotBlockTheNext) {
    MM_HANDLE block = MM_Alloc(16, MM_EXTENDED_TAG);
    ASSERT_NE(block, 0u);
    Helper holder({"hold-volume"});
    ASSERT_EQ(holder.line(), "held");
    // While it holds the volume, calls time out and leave the data mutex free.
    s().timeoutMs = 100;
    EXPECT_EQ(MM_Lock(block, 0), nullptr);
    EXPECT_EQ(MM_GetHandleSize(block), 0u);
    EXPECT_TRUE(s().data.try_lock());
    s().data.unlock();
    holder.killHard();
    s().timeoutMs = 10000;
    EXPECT_NE(MM_Lock(block, 0), nullptr);
    EXPECT_EQ(MM_Unlock(block, 0), 1);
}

TEST_P(SharedStoreTest, ProcessKilledHoldingTheChangeLockDoesNotBlockChanges) {
    ASSERT_EQ(MM_Initialise(), 1);
    Helper holder({"hold-change"});
    ASSERT_EQ(holder.line(), "held");
    s().timeoutMs = 100;
    {
        imagestore::VolumeGuard v;
        ASSERT_TRUE(v);
        EXPECT_EQ(imagestore::lockChange(), 1);
    }
    holder.killHard();
    s().timeoutMs = 10000;
    imagestore::VolumeGuard v;
    ASSERT_EQ(imagestore::lockChange(), 0);
    imagestore::notifyChange();
    imagestore::unlockChange();
}

TEST_P(SharedStoreTest, SlotFreedAndTakenAgainElsewhereIsNeverReadStale) {
    MM_HANDLE block = MM_Alloc(4096, MM_EXTENDED_TAG);
    auto* p = static_cast<char*>(MM_Lock(block, 0));
    ASSERT_NE(p, nullptr);
    std::memset(p, 'A', 4096);
    MM_Unlock(block, MM_UNLOCK_WRITTEN_NOW); // the view stays cached here
    Helper other({"refill", hex(block), "new owner"});
    MM_HANDLE again = parseHandle(other.line());
    ASSERT_EQ(other.exitCode(), 0);
    ASSERT_EQ(again, block); // the same slot, taken anew
    auto* q = static_cast<const char*>(MM_Lock(again, 0));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::string(q, 9), "new owner");
    EXPECT_EQ(q[100], 0);
    MM_Unlock(again, 0);
}

TEST_P(SharedStoreTest, LockHeldInAnotherProcessKeepsTheSlot) {
    MM_HANDLE ext = MM_Alloc(16, MM_EXTENDED_TAG);
    MM_HANDLE leaf = MM_Alloc(16, ext);
    ASSERT_NE(leaf, 0u);
    Helper holder({"hold-lock", hex(leaf)});
    ASSERT_EQ(holder.line(), "held");
    EXPECT_EQ(MM_Free(ext), 0);
    EXPECT_EQ(MM_GetHandleSize(ext), 16u);
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, SharedStoreTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

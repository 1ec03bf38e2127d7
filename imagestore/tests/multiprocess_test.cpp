// Two processes on one store: shared blocks, abandoned locks, reused slots.
#include "multiprocess_fixture.h"
#include "testsupport/other_user.h"

#include <sys/stat.h>

#include <cstring>
#include <optional>

using namespace storetest;

namespace {

// This process writes its block `mine` and a helper reads it; then the
// helper writes a block of its own, whose handle `theirs` gets, and this
// process reads it.
void ExchangeBlocksWithAHelper(MM_HANDLE mine, MM_HANDLE& theirs) {
    std::memcpy(MM_Lock(mine, 0), "from parent", 11);
    ASSERT_EQ(MM_Unlock(mine, MM_UNLOCK_WRITTEN_NOW), 1);
    Helper reader({"read", hex(mine), "11"});
    EXPECT_EQ(reader.rest(), "from parent");
    EXPECT_EQ(reader.exitCode(), 0);
    Helper writer({"write", "32", "from helper"});
    theirs = parseHandle(writer.line());
    ASSERT_EQ(writer.exitCode(), 0);
    auto* p = static_cast<const char*>(MM_Lock(theirs, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, 11), "from helper");
    MM_Unlock(theirs, 0);
}

} // namespace

TEST_P(SharedStoreTest, BlockWrittenInOneProcessIsReadInTheOther) {
    MM_HANDLE mine = MM_Alloc(64, MM_EXTENDED_TAG);
    ASSERT_NE(mine, 0u);
    MM_HANDLE theirs = 0;
    ASSERT_NO_FATAL_FAILURE(ExchangeBlocksWithAHelper(mine, theirs));
    // Both processes see one header.
    EXPECT_NE(theirs, mine);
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

// A table file of the store without folder that is not the user's own (its
// folder is the user's alone, but root may still put one there) keeps a
// second process out rather than being mapped.
TEST_F(StoreTest, TableFileThatIsNotTheUsersOwnFailsTheNextProcessesOpening) {
    clearSettings();
    ASSERT_EQ(MM_Initialise(), 1);
    const std::string table = s().shm->path() + "IHead";
    const std::string kept = table + ".kept";
    enum Made { Link, OpenToOthers, Foreign, Fifo };
    for (Made made : {Link, OpenToOthers, Foreign, Fifo}) {
        if (made == Foreign && !testsupport::canActAsOtherUser())
            continue; // giving a file away needs root
        SCOPED_TRACE(made);
        ASSERT_EQ(rename(table.c_str(), kept.c_str()), 0);
        if (made == Link) {
            ASSERT_EQ(symlink(kept.c_str(), table.c_str()), 0);
        } else if (made == Fifo) {
            ASSERT_EQ(mkfifo(table.c_str(), 0600), 0);
        } else {
            std::filesystem::copy_file(kept, table);
            if (made == Foreign) {
                ASSERT_EQ(chown(table.c_str(), testsupport::kOtherUser, testsupport::kOtherUser),
                          0);
            } else {
                ASSERT_EQ(chmod(table.c_str(), 0666), 0);
            }
        }
        Helper opener({"lock-and-exit", "0x00200000"});
        EXPECT_EQ(opener.exitCode(), 1);
        ASSERT_EQ(unlink(table.c_str()), 0);
        ASSERT_EQ(rename(kept.c_str(), table.c_str()), 0);
    }
    Helper opener({"lock-and-exit", "0x00200000"});
    EXPECT_EQ(opener.exitCode(), 0);
}

// The store's shared folder lives in the user's runtime folder when there
// is one (nobody else can make its name there first), else below /dev/shm;
// the tests' own folder overrides both. Wherever it is, a second process
// of the user finds the first one's store, and the last one out removes it.
TEST_F(StoreTest, ProcessesOfOneUserShareAStoreWhereverItsFolderLives) {
    testsupport::TempDir runtime;
    ASSERT_EQ(chmod(runtime.path().c_str(), 0700), 0);
    const std::string user = "/tarvine-" + std::to_string(geteuid()) + "/";
    const std::string tests = testsupport::sandbox().shm.string();
    struct Case {
        const char* shmDir; // null: unset
        const char* runtimeDir;
        std::string expectedParent;
    } cases[] = {
        {nullptr, runtime.path().c_str(), runtime.path().string() + user},
        {nullptr, nullptr, "/dev/shm" + user},
        {nullptr, "relative/run", "/dev/shm" + user},
        {tests.c_str(), runtime.path().c_str(), tests + user},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedParent);
        MM_Uninitialise();
        std::optional<testsupport::ScopedEnv> shm, run;
        if (c.shmDir)
            shm.emplace("TARVINE_SHM_DIR", c.shmDir);
        else
            shm.emplace("TARVINE_SHM_DIR");
        if (c.runtimeDir)
            run.emplace("XDG_RUNTIME_DIR", c.runtimeDir);
        else
            run.emplace("XDG_RUNTIME_DIR");
        MM_HANDLE mine = MM_Alloc(64, MM_EXTENDED_TAG);
        ASSERT_NE(mine, 0u);
        const std::string folder = s().shm->path();
        EXPECT_EQ(folder.rfind(c.expectedParent, 0), 0u) << folder;
        MM_HANDLE theirs = 0;
        ASSERT_NO_FATAL_FAILURE(ExchangeBlocksWithAHelper(mine, theirs));
        MM_Uninitialise();
        EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    }
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, SharedStoreTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

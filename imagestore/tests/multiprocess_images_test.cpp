// Images shared by several processes: changes seen without a call, locks of
// processes that ended, views of freed blocks.
#include "image_fixture.h"
#include "multiprocess_fixture.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <shared_mutex>

using namespace storetest;
namespace fs = std::filesystem;

namespace {

std::mutex tracedMutex;
std::vector<std::string>& traced() {
    static std::vector<std::string> v;
    return v;
}
void captureTrace(const char* text) {
    std::lock_guard<std::mutex> g(tracedMutex);
    traced().push_back(text);
}

// An image store per test, on disk or without folder, opened here.
class SharedImageTest : public ImageTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        if (!GetParam()) {
            MM_Uninitialise();
            clearSettings();
            ASSERT_EQ(MM_Initialise(), 1);
        }
        traced().clear();
        savedHook_ = g_pfnTrace;
        g_pfnTrace = captureTrace;
    }
    void TearDown() override {
        MM_Uninitialise();
        g_pfnTrace = savedHook_;
        ImageTest::TearDown();
    }
    bool tracedText(const std::string& text) {
        std::lock_guard<std::mutex> g(tracedMutex);
        for (auto& t : traced())
            if (t == text)
                return true;
        return false;
    }
    uint32_t lockCount(MM_IMAGE_HANDLE image) { return descriptor(image >> MM_SLOT_SHIFT).Owner; }
    MM_IMAGE_HANDLE makeImage(uint32_t leaves) {
        int done = completions();
        MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({16, 16, leaves}), MM_8_BIT_GREY, 0);
        waitForAllocations(done + 1);
        return image;
    }
    std::string ledgerOf(pid_t pid) { return s().shm->path() + "locks." + std::to_string(pid); }
    // Deletes the image (true when done).
    bool removeImage(MM_IMAGE_HANDLE image) { return MM_DeleteImage(image) == 1; }

    MM_TRACE_HOOK savedHook_ = nullptr;
};

} // namespace

TEST_P(SharedImageTest, ImageMadeElsewhereIsListedAndMappedWithoutACallHere) {
    g_iTraceLevel = 2;
    Helper creator({"create", "32", "16", "3", "q"});
    MM_IMAGE_HANDLE image = parseHandle(creator.line());
    ASSERT_EQ(creator.exitCode(), 0);
    uint32_t slot = imagestore::slotOf(image);
    // No call of this process: its change thread maps the new slot's table.
    bool mapped = false;
    for (int i = 0; i < 2000 && !mapped; ++i) {
        {
            std::shared_lock<std::shared_mutex> g(s().tables);
            mapped = s().slotTables.size() > slot && s().slotTables[slot].view;
        }
        if (!mapped)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(mapped);
    EXPECT_TRUE(tracedText("*** ChangeThread() update the Image Allocation Tables\n"));
    g_iTraceLevel = 0;
    EXPECT_EQ(listed(), std::vector<MM_IMAGE_HANDLE>{image});
    EXPECT_EQ(MM_GetWidth(image), 32u);
    std::string leaf(32 * 16, '\0');
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({2}), leaf.data(), 32 * 16), 1);
    EXPECT_EQ(leaf, std::string(32 * 16, 'q'));
}

TEST_P(SharedImageTest, LocksOfAKilledProcessAreTakenOffByTheNextOpener) {
    MM_IMAGE_HANDLE image = makeImage(2);
    MM_HANDLE leaf0 = MM_GetData(image, pos({0}));
    MM_HANDLE leaf1 = MM_GetData(image, pos({1}));
    ASSERT_NE(MM_Lock(leaf0, 0), nullptr); // this process's lock stays counted
    Helper holder({"hold-lock", hex(leaf0), hex(leaf1), hex(image)});
    ASSERT_EQ(holder.line(), "held");
    EXPECT_EQ(lockCount(image), 4u);
    std::string ledger = ledgerOf(holder.pid());
    EXPECT_TRUE(fs::exists(ledger));
    EXPECT_EQ(MM_Free(image), 0);
    holder.killHard();

    Helper opener({"list"});
    EXPECT_EQ(opener.rest(), hex(image) + "\nend\n");
    EXPECT_EQ(opener.exitCode(), 0);
    EXPECT_EQ(lockCount(image), 1u);
    EXPECT_FALSE(fs::exists(ledger));
    EXPECT_EQ(MM_Free(image), 0);
    EXPECT_EQ(MM_Unlock(leaf0, 0), 1);
    EXPECT_EQ(lockCount(image), 0u);
    EXPECT_TRUE(removeImage(image));
}

TEST_P(SharedImageTest, RefusedFreeLooksForLocksOfEndedProcesses) {
    MM_IMAGE_HANDLE image = makeImage(1);
    Helper holder({"hold-lock", hex(MM_GetData(image, pos({0})))});
    ASSERT_EQ(holder.line(), "held");
    holder.killHard();
    EXPECT_EQ(lockCount(image), 1u); // nobody has looked yet
    EXPECT_TRUE(removeImage(image));
}

TEST_P(SharedImageTest, ProcessThatClosesHoldingALockGivesItBack) {
    MM_IMAGE_HANDLE image = makeImage(1);
    Helper holder({"lock-and-exit", hex(MM_GetData(image, pos({0})))});
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_EQ(lockCount(image), 0u);
    EXPECT_FALSE(fs::exists(ledgerOf(holder.pid())));
    EXPECT_TRUE(removeImage(image));
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, SharedImageTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

using StoreOnDiskTest = ImageTest;

TEST_F(StoreOnDiskTest, LockCountLeftWhenEveryProcessEndedIsClearedAtOpening) {
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({16, 16, 1}), MM_8_BIT_GREY, 0);
    waitForAllocations(1);
    MM_HANDLE leaf = MM_GetData(image, pos({0}));
    MM_Uninitialise();
    Helper holder({"hold-lock", hex(leaf)});
    ASSERT_EQ(holder.line(), "held");
    holder.killHard();
    // The count as the primary table's file holds it: word 3 of the entry.
    uint32_t slot = imagestore::slotOf(image);
    auto countInFile = [&] {
        std::ifstream in(folder() / "PrimaryDescriptorBlock.tarvine", std::ios::binary);
        in.seekg(slot * 32 + 12);
        uint32_t v = 0;
        in.read(reinterpret_cast<char*>(&v), 4);
        return v;
    };
    ASSERT_EQ(countInFile(), 1u);
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(descriptor(slot).Owner, 0u);
    MM_Close();
    EXPECT_EQ(countInFile(), 0u);
    EXPECT_EQ(MM_DeleteImage(image), 1);
}

TEST_F(StoreOnDiskTest, RebuiltImageIsSeenByAnotherProcess) {
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({16, 4, 2}), MM_8_BIT_GREY, 0);
    waitForAllocations(1);
    ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({1}), std::string(64, 'r').data(), 64), 1);
    uint32_t slot = imagestore::slotOf(image);
    {
        imagestore::VolumeGuard v;
        ASSERT_EQ(imagestore::lockChange(), 0);
        unlist(image);
        imagestore::dropCachedSlot(slot);
        imagestore::freeSlot(slot);
        imagestore::notifyChange();
        imagestore::unlockChange();
    }
    Helper before({"list"});
    EXPECT_EQ(before.rest(), "end\n");
    ASSERT_EQ(MM_RebuildImage(image, 2, 0), 1);
    Helper after({"list"});
    EXPECT_EQ(after.rest(), hex(image) + "\nend\n");
    Helper reader({"read-leaf", hex(image), "1", "64"});
    EXPECT_EQ(reader.rest(), std::string(64, 'r'));
    EXPECT_EQ(reader.exitCode(), 0);
}

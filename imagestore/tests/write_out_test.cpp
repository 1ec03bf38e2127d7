// Write-back in the disk store: a leaf written "now" has left the system's
// cache for the disk when the call returns, and the files written out are
// synchronised together, never more than a bounded number waiting.
#include "image_fixture.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

using namespace storetest;

namespace {

// The kernel's count of a file's cached pages that are modified or being
// written; nothing where the kernel cannot tell (before Linux 6.5) or the
// file lives in memory (tmpfs), with no disk to write to.
struct PendingPages {
    uint64_t dirty = 0;
    uint64_t writeback = 0;
};

std::optional<PendingPages> pendingPages(const std::string& path) {
    struct {
        uint64_t offset, length;
    } range{0, 0};
    struct {
        uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
    } stat{};
    constexpr long kCachestat = 451;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct statfs fs {};
    constexpr long kTmpfsMagic = 0x01021994;
    const bool inMemory = fstatfs(fd, &fs) != 0 || long(fs.f_type) == kTmpfsMagic;
    const long r = inMemory ? -1 : syscall(kCachestat, fd, &range, &stat, 0);
    close(fd);
    if (r != 0)
        return std::nullopt;
    return PendingPages{stat.dirty, stat.writeback};
}

class WriteOutTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        trace_.emplace();
        g_iTraceLevel = 1;
    }
    void TearDown() override {
        ImageTest::TearDown();
        trace_.reset();
    }
    // Fails the test when part of the leaf's file is still to be written.
    void expectWrittenOut(MM_IMAGE_HANDLE image, uint32_t z) {
        const auto pages = pendingPages(leafFile(MM_GetData(image, pos({z}))));
        if (!pages)
            return;
        EXPECT_EQ(pages->dirty, 0u) << "leaf " << z;
        EXPECT_EQ(pages->writeback, 0u) << "leaf " << z;
    }
    std::optional<TraceCapture> trace_;
};

TEST_F(WriteOutTest, LeavesWrittenNowAreOnTheDiskAndSyncedInGroups) {
    const uint32_t planes = 150;
    MM_IMAGE_HANDLE image = MM_CreateStack(64, 64, planes, MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    waitForAllocations(1);
    std::vector<uint8_t> plane(64 * 64 * 2);
    size_t most = 0;
    int groups = 0;
    for (uint32_t z = 0; z < planes; ++z) {
        std::fill(plane.begin(), plane.end(), uint8_t(z + 1));
        const size_t before = imagestore::filesWaitingForSync();
        if (z % 2 == 0) {
            ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({z}), plane.data(), uint32_t(plane.size())),
                      1);
        } else {
            const MM_HANDLE leaf = MM_GetData(image, pos({z}));
            auto* bytes = static_cast<uint8_t*>(MM_Lock(leaf, 0));
            ASSERT_NE(bytes, nullptr);
            std::memcpy(bytes, plane.data(), plane.size());
            ASSERT_EQ(MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW), 1);
        }
        expectWrittenOut(image, z);
        const size_t after = imagestore::filesWaitingForSync();
        most = std::max(most, after);
        groups += after < before ? 1 : 0;
    }
    EXPECT_LE(most, 64u);
    EXPECT_GE(groups, 2) << "150 files written out are synchronised in groups of 64 at most";
    EXPECT_GT(imagestore::filesWaitingForSync(), 0u);

    for (uint32_t z : {0u, 1u, planes - 1}) {
        std::vector<uint8_t> back(plane.size());
        ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({z}), back.data(), uint32_t(back.size())), 1);
        EXPECT_EQ(std::count(back.begin(), back.end(), uint8_t(z + 1)),
                  std::ptrdiff_t(back.size()));
    }

    // Files removed before their sync are passed over; closing the store
    // synchronises the rest.
    ASSERT_EQ(MM_DeleteImage(image), 1);
    MM_Uninitialise();
    EXPECT_EQ(imagestore::filesWaitingForSync(), 0u);
    for (const auto& line : trace_->all())
        EXPECT_EQ(line.find("Sync of"), std::string::npos) << line;
}

// A thread that holds the volume leaves the sync to a later call, so that
// no other process waits for the file system's journal behind it.
TEST_F(WriteOutTest, NoSyncWhileTheVolumeIsHeld) {
    const uint32_t planes = 80;
    MM_IMAGE_HANDLE image = MM_CreateStack(32, 32, planes, MM_8_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    waitForAllocations(1);
    imagestore::syncWrittenOut();
    std::vector<uint8_t> plane(32 * 32, 9);
    {
        imagestore::VolumeGuard held;
        ASSERT_TRUE(held);
        for (uint32_t z = 0; z + 1 < planes; ++z)
            ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({z}), plane.data(), uint32_t(plane.size())),
                      1);
        EXPECT_EQ(imagestore::filesWaitingForSync(), planes - 1);
    }
    // The next call synchronises those that waited.
    ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({planes - 1}), plane.data(), uint32_t(plane.size())),
              1);
    EXPECT_LE(imagestore::filesWaitingForSync(), 1u);
}

} // namespace

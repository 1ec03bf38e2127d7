// Rebuilding an image from its files after its descriptors were lost.
#include "image_fixture.h"

#include <cstring>

using namespace storetest;
namespace fs = std::filesystem;

namespace rebuild_test {

constexpr uint32_t kChannels = 3;

// A 2-plane, 3-channel image with every block kind a header names: leaves,
// colours, comment, thumbnail, user field, map table and channel maps.
class RebuildTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        image_ = MM_CreateNDIM(vec({16, 8, 2, kChannels}), MM_8_BIT_GREY, 0);
        ASSERT_NE(image_, 0u);
        waitForAllocations(1);
        ASSERT_EQ(MM_SetChannelDim(image_, 3), 1);
        for (uint32_t z = 0; z < 2; ++z) {
            for (uint32_t c = 0; c < kChannels; ++c) {
                std::string bytes(16 * 8, char('a' + 3 * z + c));
                ASSERT_EQ(MM_WriteBufferToLeaf(image_, pos({z, c}), bytes.data(), 128), 1);
            }
        }
        for (uint32_t c = 0; c < kChannels; ++c)
            ASSERT_EQ(MM_SetChannelMap(image_, pos({0, c}), 256 * (c + 1)), 1);
        ASSERT_EQ(MM_WriteComment(image_, "[Slide]\r\nrebuilt\r\n", 18), 1);
        uint8_t thumb[12288];
        std::memset(thumb, 7, sizeof thumb);
        ASSERT_EQ(MM_WriteThumbNail(image_, thumb), 1);
        ASSERT_EQ(MM_WriteUserField(image_, "user bytes", 10), 1);
        ASSERT_EQ(MM_SetName(image_, "kept name"), 1);
        colours_ = MM_GetColours(image_);
        maps_ = MM_GetMapTable(image_);
    }

    uint32_t slot() const { return imagestore::slotOf(image_); }

    // What a lost descriptor table leaves: the slot free, the image unlisted,
    // the block files in the image's folder.
    void loseDescriptors() {
        imagestore::VolumeGuard v;
        ASSERT_TRUE(v);
        ASSERT_EQ(imagestore::lockChange(), 0);
        imagestore::unlistImage(image_);
        imagestore::dropCachedSlot(slot());
        imagestore::freeSlot(slot());
        imagestore::notifyChange();
        imagestore::unlockChange();
    }

    std::string leaf(uint32_t z, uint32_t c) {
        std::string bytes(16 * 8, '\0');
        if (MM_ReadBufferFromLeaf(image_, pos({z, c}), bytes.data(), 128) != 1)
            return "unreadable";
        return bytes;
    }

    fs::path imageFolder() const {
        char name[16];
        std::snprintf(name, sizeof name, "Image%04u", slot());
        return folder() / name;
    }

    MM_IMAGE_HANDLE image_ = 0;
    MM_HANDLE colours_ = 0;
    MM_HANDLE maps_ = 0;
};

TEST_F(RebuildTest, LostImageComesBackWithEveryBlockAndIsListed) {
    loseDescriptors();
    ASSERT_EQ(MM_GetHandleSize(image_), 0u);
    ASSERT_TRUE(listed().empty());
    ASSERT_TRUE(fs::is_directory(imageFolder()));

    ASSERT_EQ(MM_RebuildImage(image_, 6, 0), 1);
    EXPECT_EQ(listed(), std::vector<MM_IMAGE_HANDLE>{image_});
    EXPECT_STREQ(MM_GetImageName(0), "kept name");
    EXPECT_EQ(descriptor(slot()).BlockSize, 6u + 2048u);
    EXPECT_EQ(descriptor(slot()).Owner, 0u); // LockCount
    for (uint32_t z = 0; z < 2; ++z) {
        for (uint32_t c = 0; c < kChannels; ++c)
            EXPECT_EQ(leaf(z, c), std::string(128, char('a' + 3 * z + c))) << z << "," << c;
    }
    char comment[64] = {};
    ASSERT_NE(MM_ReadCommentExt(image_, comment, sizeof comment), nullptr);
    EXPECT_EQ(std::string(comment, 18), "[Slide]\r\nrebuilt\r\n");
    uint8_t thumb[12288] = {};
    ASSERT_NE(MM_ReadThumbNail(image_, thumb), nullptr);
    EXPECT_EQ(thumb[4095], 7);
    EXPECT_EQ(MM_GetHandleSize(colours_), kChannels * sizeof(MM_LUT));
    EXPECT_EQ(MM_GetHandleSize(maps_), kChannels * sizeof(MM_CHANNEL_MAP));
    for (uint32_t c = 0; c < kChannels; ++c)
        EXPECT_EQ(MM_GetHandleSize(MM_GetChannelMap(image_, pos({0, c}))), 256 * (c + 1));
    EXPECT_EQ(MM_ValidateLeaves(image_), 1);

    // The rebuilt image is whole again: new blocks do not land on reclaimed
    // ones, and it can be freed with its folder.
    MM_HANDLE extra = MM_Alloc(64, image_);
    ASSERT_NE(extra, 0u);
    EXPECT_EQ(leaf(1, 2), std::string(128, 'f'));
    EXPECT_EQ(MM_DeleteImage(image_), 1);
    MM_Uninitialise();
    EXPECT_FALSE(fs::exists(imageFolder()));
}

TEST_F(RebuildTest, CapacityFollowsTheLargerBound) {
    loseDescriptors();
    ASSERT_EQ(MM_RebuildImage(image_, 1, 5000), 1);
    EXPECT_EQ(descriptor(slot()).BlockSize, 5010u);
    EXPECT_EQ(leaf(0, 0), std::string(128, 'a'));
}

TEST_F(RebuildTest, RefusedRebuildKeepsTheFilesForALaterOne) {
    loseDescriptors();
    // Fewer leaves than the header's six, by both counts.
    EXPECT_EQ(MM_RebuildImage(image_, 5, 5), 0);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(descriptor(slot()).BlockSize, 0u);
    EXPECT_TRUE(fs::is_directory(imageFolder()));
    ASSERT_EQ(MM_RebuildImage(image_, 6, 0), 1);
    EXPECT_EQ(leaf(1, 0), std::string(128, 'd'));
}

TEST_F(RebuildTest, HandlesThatNeedNoRebuild) {
    // Slots below 3 and the default image: nothing is done.
    EXPECT_EQ(MM_RebuildImage(0, 6, 0), 1);
    EXPECT_EQ(MM_RebuildImage(imagestore::slotHandle(2), 6, 0), 1);
    EXPECT_EQ(MM_RebuildImage(imagestore::defaultImage(), 6, 0), 1);
    // A listed image that is whole keeps its one list entry and its locks.
    ASSERT_NE(MM_Lock(image_, 0), nullptr);
    EXPECT_EQ(MM_RebuildImage(image_, 6, 0), 1);
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_EQ(descriptor(slot()).Owner, 1u);
    MM_Unlock(image_, 0);
    // Not a header handle, a capacity past a slot's blocks.
    EXPECT_EQ(MM_RebuildImage(image_ | 1, 6, 0), 0);
    loseDescriptors();
    EXPECT_EQ(MM_RebuildImage(image_, 0xFFFFFFFFu, 0), 0);
    EXPECT_TRUE(fs::is_directory(imageFolder()));
}

TEST_F(RebuildTest, ListEntryLeftWithoutItsImageIsNotDoubled) {
    {
        imagestore::VolumeGuard v;
        imagestore::dropCachedSlot(slot());
        imagestore::freeSlot(slot());
    }
    ASSERT_EQ(listed().size(), 1u);
    ASSERT_EQ(MM_RebuildImage(image_, 6, 0), 1);
    EXPECT_EQ(listed(), std::vector<MM_IMAGE_HANDLE>{image_});
    EXPECT_EQ(leaf(0, 2), std::string(128, 'c'));
}

TEST_F(RebuildTest, MissingHeaderFileCannotBeRebuilt) {
    loseDescriptors();
    std::string header;
    {
        imagestore::VolumeGuard v;
        header = imagestore::blockFilePath(image_);
    }
    ASSERT_TRUE(fs::remove(header));
    EXPECT_EQ(MM_RebuildImage(image_, 6, 0), 0);
    EXPECT_EQ(descriptor(slot()).BlockSize, 0u);
    EXPECT_TRUE(listed().empty());
}

} // namespace rebuild_test

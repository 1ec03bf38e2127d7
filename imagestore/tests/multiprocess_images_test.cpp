// Images shared by several processes: changes seen without a call, locks of
// processes that ended, views of freed blocks.
#include "image_fixture.h"
#include "multiprocess_fixture.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>

using namespace storetest;
namespace fs = std::filesystem;

namespace multiprocess_images_test {

// An image of one 16 x 16 leaf filled with 'e', made by another process; 0
// when it could not be made.
MM_IMAGE_HANDLE imageMadeElsewhere() {
    Helper creator({"create", "16", "16", "1", "e"});
    MM_IMAGE_HANDLE image = parseHandle(creator.line());
    return creator.exitCode() == 0 ? image : 0;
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
        trace_.emplace();
    }
    void TearDown() override {
        MM_Uninitialise();
        trace_.reset();
        ImageTest::TearDown();
    }
    bool tracedText(const std::string& text) { return trace_->has(text); }
    uint32_t lockCount(MM_IMAGE_HANDLE image) { return descriptor(image >> MM_SLOT_SHIFT).Owner; }
    MM_IMAGE_HANDLE makeImage(uint32_t leaves) {
        int done = completions();
        MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({16, 16, leaves}), MM_8_BIT_GREY, 0);
        waitForAllocations(done + 1);
        return image;
    }
    std::string ledgerOf(pid_t pid) { return s().shm->path() + "locks." + std::to_string(pid); }
    void writeLeaf(MM_IMAGE_HANDLE image, uint32_t z, char fill) {
        std::string bytes(MM_GetLeafSize(image), fill);
        ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({z}), bytes.data(), uint32_t(bytes.size())), 1);
    }
    // The first `n` bytes of leaf z as a helper process reads them.
    std::string leafElsewhere(MM_IMAGE_HANDLE image, uint32_t z, size_t n) {
        Helper reader({"read-leaf", hex(image), std::to_string(z), std::to_string(n)});
        std::string bytes = reader.rest();
        EXPECT_EQ(reader.exitCode(), 0);
        return bytes;
    }
    std::string readLeaf(MM_IMAGE_HANDLE image, uint32_t z) {
        std::string bytes(MM_GetLeafSize(image), '\0');
        if (MM_ReadBufferFromLeaf(image, pos({z}), bytes.data(), uint32_t(bytes.size())) != 1)
            return "unreadable";
        return bytes;
    }

    std::optional<TraceCapture> trace_;
};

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

// The change thread passes over this process's own changes, and looks for
// changes without being woken while they come: an image made elsewhere
// while this process makes and deletes images all the time is still taken
// in by it.
TEST_P(SharedImageTest, ImageMadeElsewhereIsMappedWhileImagesAreMadeHere) {
    std::atomic<bool> stop{false};
    std::thread maker([&] {
        while (!stop) {
            MM_IMAGE_HANDLE mine = MM_CreateDefoliatedNDIM(vec({16, 16, 1}), MM_8_BIT_GREY, 0);
            if (mine != 0)
                MM_DeleteImage(mine);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_iTraceLevel = 2;
    const MM_IMAGE_HANDLE image = imageMadeElsewhere();
    bool mapped = false;
    for (int i = 0; i < 2000 && image != 0 && !mapped; ++i) {
        {
            std::shared_lock<std::shared_mutex> g(s().tables);
            mapped = s().slotTables.size() > imagestore::slotOf(image) &&
                     s().slotTables[imagestore::slotOf(image)].view;
        }
        if (!mapped)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    maker.join();
    const bool changeTaken = tracedText("*** ChangeThread() update the Image Allocation Tables\n");
    g_iTraceLevel = 0;
    ASSERT_NE(image, 0u);
    EXPECT_TRUE(mapped);
    EXPECT_TRUE(changeTaken);
    EXPECT_EQ(leafElsewhere(image, 0, 256), std::string(256, 'e'));
    EXPECT_EQ(MM_DeleteImage(image), 1);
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
    EXPECT_EQ(MM_DeleteImage(image), 1);
}

TEST_P(SharedImageTest, LockInAnotherProcessKeepsTheImageUntilThatProcessIsKilled) {
    MM_IMAGE_HANDLE image = makeImage(2);
    Helper holder({"hold-lock", hex(MM_GetData(image, pos({1})))});
    ASSERT_EQ(holder.line(), "held");
    EXPECT_EQ(MM_DeleteImage(image), 0);
    EXPECT_EQ(listed(), std::vector<MM_IMAGE_HANDLE>{image});
    holder.killHard();
    EXPECT_EQ(lockCount(image), 1u); // nobody has looked yet
    // The refusal looks for locks of ended processes before it refuses.
    EXPECT_EQ(MM_DeleteImage(image), 1);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(descriptor(imagestore::slotOf(image)).BlockSize, 0u);
}

TEST_P(SharedImageTest, ProcessThatClosesHoldingALockGivesItBack) {
    MM_IMAGE_HANDLE image = makeImage(1);
    Helper holder({"lock-and-exit", hex(MM_GetData(image, pos({0})))});
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_EQ(lockCount(image), 0u);
    EXPECT_FALSE(fs::exists(ledgerOf(holder.pid())));
    EXPECT_EQ(MM_DeleteImage(image), 1);
}

TEST_P(SharedImageTest, DeletionElsewhereUnmapsTheViewsHereWithoutACall) {
    MM_IMAGE_HANDLE image = makeImage(1);
    MM_HANDLE leaf = MM_GetData(image, pos({0}));
    ASSERT_NE(MM_Lock(leaf, 0), nullptr);
    ASSERT_EQ(MM_Unlock(leaf, 0), 1); // the view stays in this process's cache
    struct stat st {};
    ASSERT_EQ(stat(leafFile(leaf).c_str(), &st), 0);
    ASSERT_TRUE(storetest::mappedInThisProcess(st));
    Helper deleter({"delete", hex(image)});
    EXPECT_EQ(deleter.line(), "1");
    EXPECT_EQ(deleter.exitCode(), 0);
    bool stillMapped = true;
    for (int i = 0; i < 2000 && stillMapped; ++i) {
        stillMapped = storetest::mappedInThisProcess(st);
        if (stillMapped)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(stillMapped);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(MM_Lock(leaf, 0), nullptr);
}

// A leaf never made, written here through its file, is read by another
// process; a leaf never written reads as zeros there and stays unmade.
TEST_P(SharedImageTest, NewLeafWrittenHereThroughItsFileIsReadElsewhere) {
    MM_IMAGE_HANDLE image = MM_CreateDefoliatedNDIM(vec({16, 16, 2}), MM_8_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    const MM_HANDLE unwritten = MM_GetData(image, pos({1}));
    writeLeaf(image, 0, 'n');
    EXPECT_EQ(leafElsewhere(image, 0, 256), std::string(256, 'n'));
    EXPECT_EQ(leafElsewhere(image, 1, 256), std::string(256, '\0'));
    EXPECT_EQ(descriptor(unwritten).FileOffset, MM_NEW_BLOCK_MARK);
    EXPECT_FALSE(fs::exists(leafFile(unwritten)));
    EXPECT_EQ(lockCount(image), 0u);
    EXPECT_EQ(MM_DeleteImage(image), 1);
}

TEST_P(SharedImageTest, SlotDeletedAndTakenAgainElsewhereNeverShowsTheOldImage) {
    MM_IMAGE_HANDLE image = makeImage(1);
    writeLeaf(image, 0, 'A');
    ASSERT_EQ(readLeaf(image, 0), std::string(256, 'A')); // header, index and leaf cached
    Helper reuser({"reuse", hex(image), "24", "8", "B"});
    MM_IMAGE_HANDLE again = parseHandle(reuser.line());
    ASSERT_EQ(reuser.exitCode(), 0);
    ASSERT_EQ(again, image); // the same slot, another image
    EXPECT_EQ(MM_GetWidth(again), 24u);
    EXPECT_EQ(MM_GetLeafSize(again), 192u);
    EXPECT_EQ(readLeaf(again, 0), std::string(192, 'B'));
    EXPECT_EQ(listed(), std::vector<MM_IMAGE_HANDLE>{again});
}

TEST_P(SharedImageTest, AllocationElsewhereLeavesTheNextImageOfItsSlotAlone) {
    Helper maker({"create-slow", "400"});
    MM_IMAGE_HANDLE image = parseHandle(maker.line());
    ASSERT_NE(image, 0u);
    // Deleted while the other process makes its leaves, and its slot taken
    // by an image of this process before that process looks again.
    MM_IMAGE_HANDLE mine = 0;
    int done = completions();
    for (int attempt = 0; attempt < 2000 && !mine; ++attempt) {
        imagestore::VolumeGuard v;
        ASSERT_TRUE(v);
        if (MM_DeleteImage(image) == 1) {
            v.header()->LastHandle = image - (1u << MM_SLOT_SHIFT);
            mine = MM_CreateNDIM(vec({16, 16, 3}), MM_8_BIT_GREY, 0);
            ASSERT_EQ(mine, image);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_NE(mine, 0u);
    waitForAllocations(done + 1);
    for (uint32_t z = 0; z < 3; ++z)
        writeLeaf(mine, z, char('m' + z));
    EXPECT_EQ(maker.line(), "ended");
    EXPECT_EQ(maker.exitCode(), 0);
    EXPECT_EQ(listed(), std::vector<MM_IMAGE_HANDLE>{mine});
    EXPECT_EQ(MM_GetDepth(mine), 3u);
    EXPECT_EQ(MM_ValidateLeaves(mine), 1);
    for (uint32_t z = 0; z < 3; ++z)
        EXPECT_EQ(readLeaf(mine, z), std::string(256, char('m' + z)));
    // No block of the slot beyond this image's own.
    uint32_t blocks = 0;
    for (uint32_t i = 0; i < descriptor(imagestore::slotOf(mine)).BlockSize; ++i)
        blocks += descriptor(mine | i).BlockSize != 0;
    EXPECT_LT(blocks, 12u);
}

TEST_P(SharedImageTest, ImageOfAProcessKilledWhileMakingItsLeavesCanBeDeleted) {
    Helper maker({"create-slow", "400"});
    MM_IMAGE_HANDLE image = parseHandle(maker.line());
    ASSERT_NE(image, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    maker.killHard();
    EXPECT_EQ(listed(), std::vector<MM_IMAGE_HANDLE>{image});
    EXPECT_EQ(MM_DeleteImage(image), 1);
    EXPECT_TRUE(listed().empty());
    MM_DESCRIPTOR_BLOCK p = descriptor(imagestore::slotOf(image));
    EXPECT_EQ(p.BlockSize, 0u);
    EXPECT_EQ(p.Owner, 0u);
}

TEST_P(SharedImageTest, ProcessesCreatingWritingLockingAndDeletingAtOnceLeaveAConsistentStore) {
    std::vector<std::unique_ptr<Helper>> workers;
    for (char fill : {'x', 'y', 'z'})
        workers.push_back(std::make_unique<Helper>(
            std::vector<std::string>{"churn", "12", std::string(1, fill)}));
    // Meanwhile this process walks the list the others keep changing: an
    // entry names an image of theirs or one already gone, and a leaf read
    // holds one worker's bytes (or none yet), never another image's.
    MM_IMAGE_HANDLE mine = makeImage(2);
    writeLeaf(mine, 1, 'p');
    auto working = [&] {
        bool any = false;
        for (auto& w : workers)
            any = !w->ended() || any;
        return any;
    };
    while (working()) {
        for (uint32_t i = 0; MM_GetImageHandle(i); ++i) {
            MM_IMAGE_HANDLE h = MM_GetImageHandle(i);
            ASSERT_EQ(h & MM_BLOCK_MASK, 0u);
            if (h == mine)
                continue;
            uint32_t width = MM_GetWidth(h);
            EXPECT_TRUE(width == 0 || (width >= 8 && width <= 12)) << width;
            std::string bytes(64, '\0');
            if (MM_ReadBufferFromLeaf(h, pos({0}), bytes.data(), 64) != 1)
                continue;
            char fill = 0;
            for (char c : bytes.substr(0, MM_GetLeafSize(h))) {
                if (c != 0 && fill == 0)
                    fill = c;
                EXPECT_TRUE(c == 0 || (c == fill && fill >= 'x' && fill <= 'z')) << int(c);
            }
        }
    }
    for (auto& w : workers) {
        EXPECT_EQ(w->line(), "ok");
        EXPECT_EQ(w->exitCode(), 0);
    }
    EXPECT_EQ(readLeaf(mine, 1), std::string(256, 'p'));
    EXPECT_EQ(listed(), std::vector<MM_IMAGE_HANDLE>{mine});
    EXPECT_EQ(MM_DeleteImage(mine), 1);
    // Every slot but the default image's is free, no count is left raised,
    // and only this process's lock ledger remains.
    uint32_t defaultSlot = imagestore::slotOf(imagestore::defaultImage());
    for (uint32_t slot = 1; slot < imagestore::kSlots; ++slot) {
        MM_DESCRIPTOR_BLOCK p = descriptor(slot);
        EXPECT_EQ(p.Owner, 0u) << slot;
        if (slot != defaultSlot) {
            EXPECT_EQ(p.BlockSize, 0u) << slot;
        }
    }
    int ledgers = 0;
    for (const auto& e : fs::directory_iterator(s().shm->path()))
        ledgers += e.path().filename().string().rfind("locks.", 0) == 0;
    EXPECT_EQ(ledgers, 1);
    MM_Uninitialise();
    if (GetParam()) {
        // The others waited for their folder deletions before they ended.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(folder()))
            if (e.is_directory())
                left.push_back(e.path().filename().string());
        char kept[16];
        std::snprintf(kept, sizeof kept, "Image%04u", defaultSlot);
        EXPECT_EQ(left, std::vector<std::string>{kept});
    }
}

// What a new image shows of itself: its leaves, LUT, name, comment and
// first channel name, and its header bytes.
struct ImageFace {
    std::string leaves;
    std::string lut;
    std::string name;
    uint32_t commentSize = 0;
    std::string channel;
    bool operator==(const ImageFace&) const = default;
};

ImageFace faceOf(MM_IMAGE_HANDLE image, uint32_t leaves) {
    ImageFace f;
    for (uint32_t z = 0; z < leaves; ++z) {
        std::string bytes(MM_GetLeafSize(image), '?');
        MM_ReadBufferFromLeaf(image, pos({z}), bytes.data(), uint32_t(bytes.size()));
        f.leaves += bytes;
    }
    RGBQUAD lut[256] = {};
    MM_GetLUT(image, lut);
    f.lut.assign(reinterpret_cast<const char*>(lut), sizeof lut);
    char text[256] = {};
    MM_GetName(image, text);
    f.name = text;
    f.commentSize = MM_GetCommentSize(image);
    char channel[64] = {};
    MM_GetChannelName(image, 0, channel);
    f.channel = channel;
    return f;
}

// A deleted image's slot table and small blocks serve the next image made
// here: it shows only its own blocks, here and in another process, and the
// deleted image's handles name nothing.
TEST_P(SharedImageTest, ImageMadeAfterADeletionShowsOnlyItsOwnBlocks) {
    MM_IMAGE_HANDLE reference = makeImage(2);
    ASSERT_NE(reference, 0u);
    const ImageFace fresh = faceOf(reference, 2);
    MM_IMAGE_HANDLE old = makeImage(2);
    ASSERT_NE(old, 0u);
    writeLeaf(old, 0, 'o');
    writeLeaf(old, 1, 'p');
    RGBQUAD lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = {uint8_t(255 - i), uint8_t(i), 7, 0};
    ASSERT_EQ(MM_SetLUT(old, lut), 1);
    const char comment[] = "left by the deleted image";
    ASSERT_EQ(MM_WriteComment(old, comment, sizeof comment), 1);
    ASSERT_EQ(MM_SetChannelName(old, 0, "OldChannel"), 1);
    const MM_HANDLE oldLeaf = MM_GetData(old, pos({0}));
    const ImageFace used = faceOf(old, 2);
    ASSERT_NE(used, fresh);
    ASSERT_EQ(MM_DeleteImage(old), 1);

    MM_IMAGE_HANDLE image = makeImage(2);
    ASSERT_NE(image, 0u);
    ImageFace expected = fresh;
    char name[256] = {};
    MM_GetName(image, name);
    expected.name = name; // each image is named by the creation counter
    EXPECT_EQ(faceOf(image, 2), expected);
    EXPECT_EQ(MM_IsValidImageHandle(old), 0);
    EXPECT_EQ(MM_Lock(oldLeaf, 0), nullptr);
    for (uint32_t i = 1; i < imagestore::kSlots; ++i) {
        // The deleted image's slot has no table of its own any more, unless
        // the new image took that very slot.
        if (i == imagestore::slotOf(old) && i != imagestore::slotOf(image)) {
            EXPECT_EQ(descriptor(i).BlockSize, 0u);
            EXPECT_FALSE(fs::exists(imagestore::slotTablePath(i)));
        }
    }

    writeLeaf(image, 1, 'n');
    EXPECT_EQ(leafElsewhere(image, 1, 256), std::string(256, 'n'));
    auto* header = static_cast<const char*>(MM_Lock(image, 0));
    ASSERT_NE(header, nullptr);
    const std::string here(header, imagestore::kHeaderBlockSize);
    ASSERT_EQ(MM_Unlock(image, 0), 1);
    Helper headerReader({"read", hex(image), std::to_string(imagestore::kHeaderBlockSize)});
    EXPECT_EQ(headerReader.rest(), here);
    EXPECT_EQ(headerReader.exitCode(), 0);
    EXPECT_EQ(MM_DeleteImage(image), 1);
    EXPECT_EQ(MM_DeleteImage(reference), 1);
}

// The slot freed here is taken by another process before this one makes
// its next image: the table kept here is given up, and the other process's
// table and image stay whole.
TEST_P(SharedImageTest, FreedSlotTakenElsewhereKeepsItsNewTable) {
    MM_IMAGE_HANDLE old = makeImage(1);
    ASSERT_NE(old, 0u);
    writeLeaf(old, 0, 'o');
    ASSERT_EQ(MM_DeleteImage(old), 1);
    {
        imagestore::VolumeGuard v;
        ASSERT_TRUE(v);
        v.header()->LastHandle = old - (1u << MM_SLOT_SHIFT);
    }
    MM_IMAGE_HANDLE elsewhere = imageMadeElsewhere();
    ASSERT_EQ(elsewhere, old); // the same slot, the other process's image

    MM_IMAGE_HANDLE mine = makeImage(1);
    ASSERT_NE(mine, 0u);
    ASSERT_NE(mine, elsewhere);
    EXPECT_TRUE(fs::exists(imagestore::slotTablePath(imagestore::slotOf(elsewhere))));
    EXPECT_EQ(readLeaf(elsewhere, 0), std::string(256, 'e'));
    EXPECT_EQ(readLeaf(mine, 0), std::string(256, '\0'));
    writeLeaf(mine, 0, 'm');
    EXPECT_EQ(leafElsewhere(elsewhere, 0, 256), std::string(256, 'e'));
    EXPECT_EQ(leafElsewhere(mine, 0, 256), std::string(256, 'm'));
    EXPECT_EQ(MM_DeleteImage(mine), 1);
    EXPECT_EQ(MM_DeleteImage(elsewhere), 1);
}

// A table kept here from a freed slot never replaces the table of another
// slot of its size that another process took meanwhile: this process maps
// that slot's own table, and the image made there stays whole everywhere.
TEST_P(SharedImageTest, KeptTableLeavesASlotTakenElsewhereAlone) {
    MM_IMAGE_HANDLE freed = makeImage(1);
    ASSERT_NE(freed, 0u);
    ASSERT_EQ(MM_DeleteImage(freed), 1);
    {
        std::shared_lock<std::shared_mutex> g(s().tables);
        ASSERT_FALSE(s().spareTables.empty());
    }
    MM_IMAGE_HANDLE elsewhere = imageMadeElsewhere();
    ASSERT_NE(elsewhere, 0u);
    ASSERT_NE(imagestore::slotOf(elsewhere), imagestore::slotOf(freed));

    EXPECT_EQ(readLeaf(elsewhere, 0), std::string(256, 'e'));
    EXPECT_EQ(leafElsewhere(elsewhere, 0, 256), std::string(256, 'e'));
    MM_IMAGE_HANDLE mine = makeImage(1);
    ASSERT_NE(mine, 0u);
    EXPECT_EQ(readLeaf(mine, 0), std::string(256, '\0'));
    EXPECT_EQ(leafElsewhere(elsewhere, 0, 256), std::string(256, 'e'));
    EXPECT_EQ(MM_DeleteImage(mine), 1);
    EXPECT_EQ(MM_DeleteImage(elsewhere), 1);
}

// A table file that a crash left under the name of the slot taken next is
// replaced by the table kept from a freed slot: its stale entries (every
// block taken) never reach the new image, here or in another process.
TEST_P(SharedImageTest, KeptTableReplacesALeftoverTableOfTheSlotTaken) {
    MM_IMAGE_HANDLE freed = makeImage(1);
    ASSERT_NE(freed, 0u);
    const uint32_t next = imagestore::slotOf(freed) + 1;
    const std::string leftover = imagestore::slotTablePath(next);
    // Left before the slot is freed, as by a process that crashed, and
    // after it (a file of its own), as by one that crashed meanwhile.
    for (const bool before : {true, false}) {
        if (!before) {
            ASSERT_EQ(MM_DeleteImage(freed), 1);
            imagestore::VolumeGuard v;
            ASSERT_TRUE(v);
            ASSERT_EQ(imagestore::slotOf(v.header()->LastHandle) + 1, next);
            std::shared_lock<std::shared_mutex> g(s().tables);
            ASSERT_FALSE(s().spareTables.empty());
        }
        std::ofstream out(leftover + ".new", std::ios::binary);
        out << std::string((1 + imagestore::kExtraCapacity) * sizeof(MM_DESCRIPTOR_BLOCK), '\xff');
        out.close();
        fs::rename(leftover + ".new", leftover);
    }
    MM_IMAGE_HANDLE mine = makeImage(1);
    ASSERT_NE(mine, 0u);
    EXPECT_EQ(imagestore::slotOf(mine), next);
    EXPECT_EQ(readLeaf(mine, 0), std::string(256, '\0'));
    writeLeaf(mine, 0, 'm');
    EXPECT_EQ(leafElsewhere(mine, 0, 256), std::string(256, 'm'));
    EXPECT_EQ(MM_DeleteImage(mine), 1);
}

// Images deleted one after another each leave their slot's table for the
// next images made here, up to a bound beyond which the oldest tables and
// their files go; the images made in the kept tables show only their own
// blocks, here and in another process.
TEST_P(SharedImageTest, SeveralFreedTablesServeTheNextImages) {
    const size_t deleted = imagestore::kMaxSpareTables + 2;
    std::vector<MM_IMAGE_HANDLE> old;
    std::vector<uint32_t> freedSlots;
    for (size_t i = 0; i < deleted; ++i) {
        old.push_back(makeImage(1));
        ASSERT_NE(old.back(), 0u);
        writeLeaf(old.back(), 0, 'o');
        freedSlots.push_back(imagestore::slotOf(old.back()));
    }
    for (MM_IMAGE_HANDLE image : old)
        ASSERT_EQ(MM_DeleteImage(image), 1);
    auto spares = [&] {
        std::shared_lock<std::shared_mutex> g(s().tables);
        return s().spareTables.size();
    };
    ASSERT_EQ(spares(), imagestore::kMaxSpareTables);
    // The newest are kept under names of free slots, the oldest gone.
    std::vector<uint32_t> spareSlots;
    {
        std::shared_lock<std::shared_mutex> g(s().tables);
        for (const auto& spare : s().spareTables)
            spareSlots.push_back(spare.slot);
    }
    for (uint32_t slot : spareSlots) {
        EXPECT_EQ(descriptor(slot).BlockSize, 0u) << slot;
        EXPECT_TRUE(fs::exists(imagestore::slotTablePath(slot))) << slot;
    }
    for (uint32_t slot : freedSlots) {
        if (std::find(spareSlots.begin(), spareSlots.end(), slot) == spareSlots.end()) {
            EXPECT_FALSE(fs::exists(imagestore::slotTablePath(slot))) << slot;
        }
    }

    std::vector<MM_IMAGE_HANDLE> made;
    for (size_t i = 0; i < imagestore::kMaxSpareTables; ++i) {
        made.push_back(makeImage(1));
        ASSERT_NE(made.back(), 0u);
    }
    EXPECT_EQ(spares(), 0u);
    freedSlots.insert(freedSlots.end(), spareSlots.begin(), spareSlots.end());
    for (uint32_t slot : freedSlots) {
        const bool takenAgain = std::any_of(made.begin(), made.end(), [&](MM_IMAGE_HANDLE m) {
            return imagestore::slotOf(m) == slot;
        });
        if (!takenAgain) {
            EXPECT_FALSE(fs::exists(imagestore::slotTablePath(slot))) << slot;
        }
    }
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(readLeaf(made[i], 0), std::string(256, '\0'));
        writeLeaf(made[i], 0, char('a' + i));
    }
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(leafElsewhere(made[i], 0, 256), std::string(256, char('a' + i))) << i;
        EXPECT_EQ(MM_DeleteImage(made[i]), 1);
    }
}

// A process that closes removes the file of the slot it freed only while
// no other process can take the slot: another process that tries to make an
// image in it meanwhile waits, and its image stays whole afterwards.
TEST_P(SharedImageTest, SlotTakenElsewhereWhileClosingKeepsItsTable) {
    MM_IMAGE_HANDLE kept = makeImage(1);
    ASSERT_NE(kept, 0u);
    MM_IMAGE_HANDLE freed = makeImage(1);
    ASSERT_NE(freed, 0u);
    ASSERT_EQ(MM_DeleteImage(freed), 1);
    Helper keeper({"hold-lock", hex(kept)}); // keeps a store without folder
    ASSERT_EQ(keeper.line(), "held");
    // The hook is a plain function: what it needs is kept in statics.
    static uint32_t slot;
    static std::optional<MM_IMAGE_HANDLE> madeWhileClosing;
    {
        imagestore::VolumeGuard v;
        ASSERT_TRUE(v);
        std::shared_lock<std::shared_mutex> g(s().tables);
        ASSERT_FALSE(s().spareTables.empty());
        // The free slot whose name the freed slot's table carries; the
        // next image goes there.
        slot = s().spareTables.front().slot;
        v.header()->LastHandle = imagestore::slotHandle(slot - 1);
    }
    madeWhileClosing.reset();
    imagestore::beforeFreeTableRemoved = [](uint32_t removed) {
        if (removed != slot || madeWhileClosing)
            return;
        setenv("TARVINE_STORE_TIMEOUT_MS", "300", 1);
        madeWhileClosing = imageMadeElsewhere();
        unsetenv("TARVINE_STORE_TIMEOUT_MS");
    };
    MM_Uninitialise();
    imagestore::beforeFreeTableRemoved = [](uint32_t) {};
    ASSERT_TRUE(madeWhileClosing);

    const MM_IMAGE_HANDLE elsewhere = *madeWhileClosing ? *madeWhileClosing : imageMadeElsewhere();
    ASSERT_EQ(elsewhere, imagestore::slotHandle(slot));
    EXPECT_EQ(leafElsewhere(elsewhere, 0, 256), std::string(256, 'e'));
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(readLeaf(elsewhere, 0), std::string(256, 'e'));
    keeper.killHard();
    EXPECT_EQ(MM_DeleteImage(elsewhere), 1);
}

// A block freed while another process holds it locked keeps its file to
// itself: handed on to a new block, the locked view elsewhere would write
// into that block.
TEST_P(SharedImageTest, BlockFreedWhileLockedElsewhereIsNotHandedOn) {
    MM_IMAGE_HANDLE image = makeImage(2);
    ASSERT_NE(image, 0u);
    writeLeaf(image, 0, 'a');
    const MM_HANDLE leaf = MM_GetData(image, pos({0}));
    ASSERT_NE(MM_Lock(leaf, 0), nullptr);
    ASSERT_EQ(MM_Unlock(leaf, 0), 1); // the view stays in this process's cache
    Helper holder({"hold-lock", hex(leaf)});
    ASSERT_EQ(holder.line(), "held");
    auto keptFiles = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(s().shm->path()))
            n += e.path().filename().string().rfind("MMRecycled", 0) == 0;
        return n;
    };
    const int before = keptFiles();
    EXPECT_EQ(MM_Free(leaf), 1);
    EXPECT_EQ(keptFiles(), before);
    MM_IMAGE_HANDLE next = makeImage(1);
    ASSERT_NE(next, 0u);
    EXPECT_EQ(readLeaf(next, 0), std::string(256, '\0'));
    holder.killHard();
    EXPECT_EQ(MM_DeleteImage(next), 1);
    EXPECT_EQ(MM_DeleteImage(image), 1);
}

// The names of the block files in the store's shared folder.
std::set<std::string> blockFileNames(const std::string& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder))
        return names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("MM", 0) == 0)
            names.insert(name);
    }
    return names;
}

std::vector<std::string> namesAdded(const std::set<std::string>& before,
                                    const std::set<std::string>& after) {
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    return added;
}

// A new image of the shape of one just deleted takes the freed files, which
// wait under its blocks' names: it starts zeroed, and another process reads
// what it holds through those names.
TEST_P(SharedImageTest, ImageOfADeletedOnesShapeStartsZeroedAndIsSharedByItsNames) {
    MM_IMAGE_HANDLE first = makeImage(2);
    writeLeaf(first, 0, 'a');
    writeLeaf(first, 1, 'b');
    ASSERT_EQ(readLeaf(first, 1), std::string(256, 'b'));
    // The header's view is always kept (its creation maps it).
    struct stat header {};
    ASSERT_EQ(stat(leafFile(first).c_str(), &header), 0);
    ASSERT_EQ(MM_DeleteImage(first), 1);
    for (int round = 0; round < 2; ++round) {
        MM_IMAGE_HANDLE next = makeImage(2);
        ASSERT_NE(next, 0u);
        EXPECT_NE(next, first);
        for (uint32_t z = 0; z < 2; ++z)
            EXPECT_EQ(readLeaf(next, z), std::string(256, '\0')) << round << z;
        if (!GetParam() && round == 0) {
            struct stat st {};
            ASSERT_EQ(stat(leafFile(next).c_str(), &st), 0);
            EXPECT_EQ(st.st_ino, header.st_ino);
        }
        writeLeaf(next, 1, char('p' + round));
        EXPECT_EQ(leafElsewhere(next, 1, 256), std::string(256, char('p' + round)));
        ASSERT_EQ(MM_DeleteImage(next), 1);
    }
}

// Another process that takes the slot whose names the freed files carry
// makes its own files there: its image keeps its bytes, and the next image
// here, in the slot behind, starts zeroed.
TEST_P(SharedImageTest, SlotOfTheKeptNamesTakenElsewhereKeepsItsOwnFiles) {
    MM_IMAGE_HANDLE first = makeImage(1);
    writeLeaf(first, 0, 'a');
    ASSERT_EQ(readLeaf(first, 0), std::string(256, 'a'));
    ASSERT_EQ(MM_DeleteImage(first), 1);
    const MM_IMAGE_HANDLE elsewhere = imageMadeElsewhere();
    ASSERT_NE(elsewhere, 0u);
    MM_IMAGE_HANDLE mine = makeImage(1);
    ASSERT_NE(mine, 0u);
    EXPECT_NE(mine, elsewhere);
    EXPECT_EQ(readLeaf(mine, 0), std::string(256, '\0'));
    writeLeaf(mine, 0, 'm');
    EXPECT_EQ(readLeaf(elsewhere, 0), std::string(256, 'e'));
    EXPECT_EQ(leafElsewhere(elsewhere, 0, 256), std::string(256, 'e'));
    EXPECT_EQ(leafElsewhere(mine, 0, 256), std::string(256, 'm'));
    ASSERT_EQ(MM_DeleteImage(mine), 1);
    EXPECT_EQ(leafElsewhere(elsewhere, 0, 256), std::string(256, 'e'));
    ASSERT_EQ(MM_DeleteImage(elsewhere), 1);
}

// Images made and deleted one after another, as a file series does, leave
// no kept block files behind once the store is closed.
TEST_P(SharedImageTest, KeptBlocksOfDeletedImagesGoWithTheStore) {
    const std::string shm = s().shm->path();
    const std::set<std::string> before = blockFileNames(shm);
    // Leaves of a page and less are cleared through their views, larger
    // ones through their files.
    for (const uint32_t side : {16u, 128u}) {
        for (char fill : {'a', 'b', 'c', 'd'}) {
            int done = completions();
            MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({side, side, 1}), MM_16_BIT_GREY, 0);
            ASSERT_NE(image, 0u);
            waitForAllocations(done + 1);
            const std::string zeros(size_t{side} * side * 2, '\0');
            EXPECT_EQ(readLeaf(image, 0), zeros) << side << fill;
            writeLeaf(image, 0, fill);
            EXPECT_EQ(readLeaf(image, 0), std::string(zeros.size(), fill));
            ASSERT_EQ(MM_DeleteImage(image), 1);
        }
    }
    MM_Uninitialise();
    EXPECT_EQ(namesAdded(before, blockFileNames(shm)), std::vector<std::string>{});
}

// A process killed while it kept blocks of its deleted images leaves their
// files only until the next process opens the store.
TEST_P(SharedImageTest, KeptBlocksOfAKilledProcessGoWithTheNextOpener) {
    const std::set<std::string> before = blockFileNames(s().shm->path());
    Helper churner({"churn-and-hold", "6", "k"});
    ASSERT_EQ(churner.line(), "ok");
    // Only the store without folder keeps blocks, and only there are block
    // files in the shared folder.
    EXPECT_EQ(namesAdded(before, blockFileNames(s().shm->path())).empty(), GetParam());
    churner.killHard();
    Helper opener({"list"});
    opener.rest();
    EXPECT_EQ(opener.exitCode(), 0);
    EXPECT_EQ(namesAdded(before, blockFileNames(s().shm->path())), std::vector<std::string>{});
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

TEST_F(StoreOnDiskTest, DeletedFolderNameTakenElsewhereIsPassedOver) {
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({16, 16, 1}), MM_8_BIT_GREY, 0);
    waitForAllocations(1);
    uint32_t slot = imagestore::slotOf(image);
    // What a process that ended before its folder deletion leaves behind,
    // under the name this process's first deletion would choose.
    char name[32];
    std::snprintf(name, sizeof name, "DeletedImage%04u_0001", slot);
    fs::create_directory(folder() / name);
    std::ofstream(folder() / name / "MMAllocation.tarvine") << "left";
    s().deletedFolderCounter = 0;
    ASSERT_EQ(MM_DeleteImage(image), 1);
    MM_Uninitialise(); // waits for the folder deletion
    std::snprintf(name, sizeof name, "Image%04u", slot);
    EXPECT_FALSE(fs::exists(folder() / name));
    std::snprintf(name, sizeof name, "DeletedImage%04u_0001", slot);
    EXPECT_TRUE(fs::exists(folder() / name / "MMAllocation.tarvine"));
}

TEST_F(StoreOnDiskTest, ListLeftHalfChangedByAKilledProcessIsMended) {
    std::vector<MM_IMAGE_HANDLE> images;
    for (int i = 0; i < 3; ++i)
        images.insert(images.begin(), MM_CreateNDIM(vec({8, 8, 1}), MM_8_BIT_GREY, 0));
    waitForAllocations(3);
    ASSERT_EQ(MM_SetName(images[1], "middle"), 1);
    ASSERT_EQ(listed(), images);
    Helper adder({"half-add"});
    ASSERT_EQ(adder.line(), "held");
    adder.killHard();
    // The first entry is there twice; the volume comes back abandoned.
    EXPECT_EQ(listed(), images);
    EXPECT_EQ(s().header->Images, 3u);
    EXPECT_STREQ(MM_GetImageName(1), "middle");
    EXPECT_EQ(MM_GetImageHandle(3), 0u);

    // A gap and the entry of a freed slot, as found by the next opener.
    MM_Uninitialise();
    ASSERT_EQ(MM_Initialise(), 1);
    {
        imagestore::VolumeGuard v;
        imagestore::setImageHandle(0, 0);
        imagestore::setImageHandle(3, imagestore::slotHandle(4000));
        v.header()->Images = 4;
    }
    MM_Uninitialise();
    ASSERT_EQ(MM_Initialise(), 1);
    EXPECT_EQ(listed(), std::vector<MM_IMAGE_HANDLE>(images.begin() + 1, images.end()));
    EXPECT_STREQ(MM_GetImageName(0), "middle");
}

TEST_F(StoreOnDiskTest, RebuiltImageIsSeenByAnotherProcess) {
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({16, 4, 2}), MM_8_BIT_GREY, 0);
    waitForAllocations(1);
    ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({1}), std::string(64, 'r').data(), 64), 1);
    uint32_t slot = imagestore::slotOf(image);
    {
        imagestore::VolumeGuard v;
        ASSERT_EQ(imagestore::lockChange(), 0);
        imagestore::unlistImage(image);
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

} // namespace multiprocess_images_test

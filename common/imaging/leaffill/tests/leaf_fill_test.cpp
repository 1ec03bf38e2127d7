// Leaves filled through the thread's scratch memory and stored whole in the
// store without a folder (a disk store fills them in place, leaving their
// write to its cache): what an earlier fill left there never reaches a
// later leaf, a fill inside a fill gets memory of its own, and a leaf the
// store cannot take is a failure, in a private and in a shared store. Fills
// handed to a read's writers land whatever order they are written in, the
// read's end waits for them and reports any that failed.
#include "leaffill/leaf_fill.h"
#include "leaffill/leaf_writes.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace leaffilltest {

using leaffill::LeafFill;

struct LeafFillStoreKind {
    bool shared;
    bool onDisk;
};

class LeafFillStore : public testsupport::DiskStoreTest,
                      public ::testing::WithParamInterface<LeafFillStoreKind> {
protected:
    LeafFillStore() : DiskStoreTest(GetParam().shared, GetParam().onDisk) {}
    // Whether fills go through scratch memory rather than the locked leaf.
    static bool scratch() { return !GetParam().onDisk; }

    MM_IMAGE_HANDLE grey(uint32_t width, uint32_t height, uint32_t planes = 1) {
        const MM_IMAGE_HANDLE image = create(width, height, MM_8_BIT_GREY, planes);
        EXPECT_NE(image, 0u);
        return image;
    }

    static MM_VECTOR plane(uint32_t z) {
        MM_VECTOR at{};
        at.Position[2] = z;
        return at;
    }

    static std::string leafBytes(MM_IMAGE_HANDLE image, MM_VECTOR at = {}) {
        std::string bytes(MM_GetLeafSize(image), '\0');
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, bytes.data(), uint32_t(bytes.size())), 1);
        return bytes;
    }
};

TEST_P(LeafFillStore, LaterFillsHoldOnlyTheirOwnBytes) {
    const MM_IMAGE_HANDLE full = grey(64, 16);
    const MM_IMAGE_HANDLE head = grey(64, 16);
    const MM_IMAGE_HANDLE rows = grey(64, 16);
    const size_t leaf = MM_GetLeafSize(full);
    ASSERT_GE(leaf, 1024u);
    uint8_t* first = nullptr;
    {
        LeafFill fill(full, MM_VECTOR{}, leaf);
        ASSERT_NE(fill.data(), nullptr);
        first = fill.data();
        std::memset(fill.data(), 0xA5, leaf);
        ASSERT_TRUE(fill.commit());
    }
    {
        // The reader writes all of its 100 bytes; the rest is zero.
        LeafFill fill(head, MM_VECTOR{}, 100);
        ASSERT_NE(fill.data(), nullptr);
        if (scratch()) {
            EXPECT_EQ(fill.data(), first) << "the thread's scratch is taken again";
        }
        std::memset(fill.data(), 'h', 100);
        ASSERT_TRUE(fill.commit());
    }
    {
        // The reader writes two of the rows it was given; the others are zero.
        LeafFill fill(rows, MM_VECTOR{}, 1024, LeafFill::Cover::Partial);
        ASSERT_NE(fill.data(), nullptr);
        std::memset(fill.data() + 64 * 3, 'r', 64 * 2);
        ASSERT_TRUE(fill.commit());
    }
    EXPECT_EQ(leafBytes(full), std::string(leaf, '\xA5'));
    EXPECT_EQ(leafBytes(head), std::string(100, 'h') + std::string(leaf - 100, '\0'));
    EXPECT_EQ(leafBytes(rows),
              std::string(64 * 3, '\0') + std::string(64 * 2, 'r') + std::string(leaf - 320, '\0'));
}

TEST_P(LeafFillStore, AFillInsideAFillHasMemoryOfItsOwn) {
    const MM_IMAGE_HANDLE image = grey(32, 8, 3);
    const size_t leaf = MM_GetLeafSize(image);
    LeafFill outer(image, plane(0), leaf);
    ASSERT_NE(outer.data(), nullptr);
    std::memset(outer.data(), 'o', leaf);
    {
        LeafFill inner(image, plane(1), leaf);
        ASSERT_NE(inner.data(), nullptr);
        EXPECT_NE(inner.data(), outer.data());
        std::memset(inner.data(), 'i', leaf);
        ASSERT_TRUE(inner.commit());
    }
    ASSERT_TRUE(outer.commit());
    EXPECT_EQ(leafBytes(image, plane(0)), std::string(leaf, 'o'));
    EXPECT_EQ(leafBytes(image, plane(1)), std::string(leaf, 'i'));
    EXPECT_EQ(leafBytes(image, plane(2)), std::string(leaf, '\0')) << "never filled";
}

TEST_P(LeafFillStore, LeavesItCannotServeOrStoreAreFailures) {
    const MM_IMAGE_HANDLE image = grey(32, 8, 2);
    const size_t leaf = MM_GetLeafSize(image);
    {
        LeafFill tooSmall(image, plane(0), leaf + 1);
        EXPECT_EQ(tooSmall.data(), nullptr);
        EXPECT_FALSE(tooSmall.commit());
    }
    {
        LeafFill missing(image, plane(2), leaf);
        EXPECT_EQ(missing.data(), nullptr);
        EXPECT_FALSE(missing.commit());
    }
    {
        LeafFill uncommitted(image, plane(0), leaf);
        ASSERT_NE(uncommitted.data(), nullptr);
        std::memset(uncommitted.data(), 'u', leaf);
    }
    if (!scratch())
        return; // a fill in place changes the leaf as it goes, and its lock holds the image
    EXPECT_EQ(leafBytes(image, plane(0)), std::string(leaf, '\0'))
        << "a fill never committed leaves the leaf as it was";
    LeafFill orphan(image, plane(1), leaf);
    ASSERT_NE(orphan.data(), nullptr);
    MM_DeleteImage(image);
    EXPECT_FALSE(orphan.commit()) << "the image went while its leaf was filled";
}

// A pattern that differs from plane to plane and along each plane.
std::string leafFillPattern(size_t bytes, uint32_t z) {
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<char>((i * 7 + z * 31 + 1) & 0xFF);
    return out;
}

TEST_P(LeafFillStore, WritersStoreEveryLeafOfTwoReadsInARow) {
    constexpr uint32_t kPlanes = 24;
    const MM_IMAGE_HANDLE first = grey(256, 256, kPlanes);
    const MM_IMAGE_HANDLE second = grey(256, 256, kPlanes);
    const size_t leaf = MM_GetLeafSize(first);
    std::vector<uint32_t> order(kPlanes);
    for (uint32_t z = 0; z < kPlanes; ++z)
        order[z] = z;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    {
        leaffill::LeafWrites writes;
        for (uint32_t z : order) {
            if (z == 5)
                continue; // never filled
            LeafFill fill(first, plane(z), leaf, writes);
            ASSERT_NE(fill.data(), nullptr);
            const std::string bytes = leafFillPattern(leaf, z);
            std::memcpy(fill.data(), bytes.data(), leaf);
            ASSERT_TRUE(fill.commit());
        }
        ASSERT_TRUE(writes.finish());
    }
    // The second read writes less of each leaf into the scratch the first
    // one filled: the rest of each leaf is zero all the same.
    const size_t part = leaf / 3;
    {
        leaffill::LeafWrites writes;
        for (uint32_t z = 0; z < kPlanes; ++z) {
            LeafFill fill(second, plane(z), part, writes);
            ASSERT_NE(fill.data(), nullptr);
            std::memset(fill.data(), 's', part);
            ASSERT_TRUE(fill.commit());
        }
        ASSERT_TRUE(writes.finish());
    }
    for (uint32_t z = 0; z < kPlanes; ++z) {
        SCOPED_TRACE(z);
        EXPECT_EQ(leafBytes(first, plane(z)),
                  z == 5 ? std::string(leaf, '\0') : leafFillPattern(leaf, z));
        EXPECT_EQ(leafBytes(second, plane(z)),
                  std::string(part, 's') + std::string(leaf - part, '\0'));
    }
}

TEST_P(LeafFillStore, TheEndOfAReadWaitsForItsWritesAndReportsAFailedOne) {
    const MM_IMAGE_HANDLE image = grey(128, 64, 4);
    const size_t leaf = MM_GetLeafSize(image);
    {
        // Left without finish(), as a reader that stops early leaves it: the
        // writes handed over have ended when it is gone.
        leaffill::LeafWrites writes;
        for (uint32_t z = 0; z < 4; ++z) {
            LeafFill fill(image, plane(z), leaf, writes);
            ASSERT_NE(fill.data(), nullptr);
            std::memset(fill.data(), 'a' + int(z), leaf);
            ASSERT_TRUE(fill.commit());
        }
    }
    for (uint32_t z = 0; z < 4; ++z)
        EXPECT_EQ(leafBytes(image, plane(z)), std::string(leaf, char('a' + z)));
    {
        leaffill::LeafWrites writes;
        LeafFill tooLarge(image, plane(0), leaf + 1, writes);
        if (scratch()) {
            // Found out by the writer: the leaf cannot hold the reader's bytes.
            ASSERT_NE(tooLarge.data(), nullptr);
            EXPECT_FALSE(tooLarge.found());
            EXPECT_TRUE(tooLarge.commit());
            EXPECT_FALSE(writes.finish());
            EXPECT_TRUE(writes.failed());
        } else {
            EXPECT_EQ(tooLarge.data(), nullptr);
            EXPECT_FALSE(tooLarge.commit());
            EXPECT_TRUE(writes.finish());
        }
    }
    leaffill::LeafWrites writes;
    LeafFill orphan(image, plane(1), leaf, writes);
    ASSERT_NE(orphan.data(), nullptr);
    EXPECT_TRUE(orphan.found());
    std::memset(orphan.data(), 'o', leaf);
    if (!scratch())
        return; // a fill in place holds the image with its lock
    MM_DeleteImage(image);
    EXPECT_TRUE(orphan.commit());
    EXPECT_FALSE(writes.finish()) << "the image went while its leaf was filled";
}

TEST_P(LeafFillStore, WorkBeforeTheWriteRunsOnlyForLeavesThatAreThere) {
    const MM_IMAGE_HANDLE image = grey(64, 32, 2);
    const size_t leaf = MM_GetLeafSize(image);
    std::atomic<int> prepared{0};
    const auto upper = [&](uint8_t* bytes) {
        for (size_t i = 0; i < leaf; ++i)
            bytes[i] = static_cast<uint8_t>(bytes[i] - 'a' + 'A');
        ++prepared;
    };
    leaffill::LeafWrites writes;
    {
        LeafFill present(image, plane(1), leaf, writes);
        ASSERT_NE(present.data(), nullptr);
        std::memset(present.data(), 'q', leaf);
        ASSERT_TRUE(present.commitWherePresent(upper));
    }
    {
        // A plane past the image's end: passed over, not a failure.
        LeafFill missing(image, plane(2), leaf, writes);
        if (missing.data()) {
            std::memset(missing.data(), 'm', leaf);
            EXPECT_TRUE(missing.commitWherePresent(upper));
        }
    }
    ASSERT_TRUE(writes.finish());
    EXPECT_EQ(prepared.load(), 1);
    EXPECT_EQ(leafBytes(image, plane(1)), std::string(leaf, 'Q'));
    EXPECT_EQ(leafBytes(image, plane(0)), std::string(leaf, '\0'));
}

// A fill of every byte of a new leaf, made after an image of its size was
// deleted, writes into the view the store kept of the deleted leaf (its
// pages mapped already) instead of scratch: the leaf holds exactly the
// fill's bytes once committed, and the zeros of a new leaf when the fill
// ends uncommitted, whatever the deleted leaf held.
TEST_P(LeafFillStore, AWholeFillOfANewLeafTakesAFreedLeafsViewAndShowsNothingOfIt) {
    if (!scratch())
        return; // a disk store keeps no views of freed leaves
    const uint32_t width = 1024, height = 64;
    const auto freeOne = [&] {
        const MM_IMAGE_HANDLE old = grey(width, height);
        const MM_HANDLE leaf = MM_GetData(old, MM_VECTOR{});
        auto* view = static_cast<uint8_t*>(MM_Lock(leaf, 0));
        ASSERT_NE(view, nullptr);
        std::memset(view, 0x5A, MM_GetLeafSize(old));
        MM_Unlock(leaf, MM_UNLOCK_WRITTEN_LATER);
        ASSERT_EQ(MM_DeleteImage(old), 1);
    };
    freeOne();
    const MM_IMAGE_HANDLE image = grey(width, height);
    const size_t leaf = MM_GetLeafSize(image);
    uint8_t* filled = nullptr;
    {
        LeafFill fill(image, MM_VECTOR{}, leaf);
        ASSERT_NE(fill.data(), nullptr);
        filled = fill.data();
        std::memset(fill.data(), 'w', leaf);
        ASSERT_TRUE(fill.commit());
    }
    EXPECT_EQ(leafBytes(image), std::string(leaf, 'w'));
    const MM_HANDLE handle = MM_GetData(image, MM_VECTOR{});
    EXPECT_EQ(static_cast<uint8_t*>(MM_Lock(handle, 0)), filled) << "filled in the leaf's view";
    MM_Unlock(handle, MM_UNLOCK_READ);

    freeOne();
    const MM_IMAGE_HANDLE dropped = grey(width, height);
    {
        LeafFill fill(dropped, MM_VECTOR{}, leaf);
        ASSERT_NE(fill.data(), nullptr);
        std::memset(fill.data(), 'd', leaf / 2);
    }
    EXPECT_EQ(leafBytes(dropped), std::string(leaf, '\0')) << "a fill never committed";
    EXPECT_EQ(MM_DeleteImage(dropped), 1) << "no lock is left behind";
}

// Leaves copied from an open file by the writers, more of them than there
// are writers, so that the reader copies some itself: each holds the
// file's bytes from its offset, the rest of the leaf as created; a file
// that ends early fails the read. A disk store copies nothing: its reader
// fills the leaves itself.
TEST_P(LeafFillStore, LeavesCopiedFromAFile) {
    const uint32_t planes = 8;
    const MM_IMAGE_HANDLE image = grey(128, 64, planes);
    const size_t leaf = MM_GetLeafSize(image);
    std::string source(leaf * planes, '\0');
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i * 13 + i / 509);
    const std::string path = dir_.path() / "source.bin";
    testsupport::writeFile(path, source);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    leaffill::LeafWrites writes;
    for (uint32_t z = 0; z < planes; ++z)
        ASSERT_EQ(
            LeafFill::copyFromFile(image, plane(z), fd, (planes - 1 - z) * leaf, leaf - z, writes),
            scratch());
    EXPECT_TRUE(writes.finish());
    for (uint32_t z = 0; scratch() && z < planes; ++z)
        EXPECT_EQ(leafBytes(image, plane(z)),
                  source.substr((planes - 1 - z) * leaf, leaf - z) + std::string(z, '\0'))
            << z;
    if (scratch()) {
        ASSERT_TRUE(
            LeafFill::copyFromFile(image, plane(0), fd, leaf * (planes - 1) + 1, leaf, writes));
        EXPECT_FALSE(writes.finish()) << "the file holds a byte fewer";
    }
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Stores, LeafFillStore,
                         ::testing::Values(LeafFillStoreKind{false, false},
                                           LeafFillStoreKind{true, false},
                                           LeafFillStoreKind{false, true},
                                           LeafFillStoreKind{true, true}),
                         [](const ::testing::TestParamInfo<LeafFillStoreKind>& info) {
                             return std::string(info.param.shared ? "Shared" : "Private") +
                                    (info.param.onDisk ? "Disk" : "Memory");
                         });

} // namespace leaffilltest

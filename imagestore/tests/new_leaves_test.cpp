// Leaves that were never made (registered, no file yet) written and read
// through a caller's buffer, in the disk store and in the store without
// folder: the bytes go to a file made for them, never through a view, and
// every other road to the leaf sees them as if a lock had written them.
#include "image_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace new_leaves_test {

using storetest::pos;
using storetest::vec;

class NewLeafTest : public storetest::ImageTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        if (!GetParam()) {
            MM_Uninitialise();
            storetest::clearSettings();
            ASSERT_EQ(MM_Initialise(), 1);
        }
    }
    // Every leaf registered, none made yet.
    MM_IMAGE_HANDLE makeImage(uint32_t width, uint32_t height, uint32_t leaves) {
        return MM_CreateDefoliatedNDIM(vec({width, height, leaves}), MM_16_BIT_GREY, 0);
    }
    bool isNew(MM_HANDLE leaf) {
        const MM_DESCRIPTOR_BLOCK d = descriptor(leaf);
        return d.FileReference == 0 && d.FileOffset == MM_NEW_BLOCK_MARK;
    }
    uint32_t lockCount(MM_IMAGE_HANDLE image) { return descriptor(image >> MM_SLOT_SHIFT).Owner; }
    // A copy between a range of a leaf and a range of an open file.
    struct FileRange {
        MM_IMAGE_HANDLE image;
        const MM_VECTOR* position;
        uint32_t offset;
        int fd;
        uint64_t fileOffset;
        uint32_t count;
    };

    static std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
        std::vector<uint8_t> v(size);
        for (size_t i = 0; i < size; ++i)
            v[i] = uint8_t(seed + i * 29 + i / 251);
        return v;
    }
    static std::vector<uint8_t> fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static struct stat statOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st;
    }
};

// A read before any write gives the zeros a lock would show and makes
// nothing; a write makes the leaf's file, whole, without a view, and leaves
// the leaf as a lock, a copy into the view and an unlock "written now" leave
// another leaf.
TEST_P(NewLeafTest, WrittenThroughItsFileAsALockWouldHaveWrittenIt) {
    const uint32_t size = 64 * 32 * 2;
    const MM_IMAGE_HANDLE image = makeImage(64, 32, 3);
    ASSERT_NE(image, 0u);
    const MM_HANDLE leaf = MM_GetData(image, pos({0}));
    const MM_HANDLE viaLock = MM_GetData(image, pos({2}));
    ASSERT_TRUE(isNew(leaf));
    ASSERT_TRUE(isNew(viaLock));

    std::vector<uint8_t> out(size + 2, 0xEE);
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({0}), out.data(), size), 1);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + size), std::vector<uint8_t>(size, 0));
    EXPECT_EQ(out[size], 0xEE) << "nothing past the leaf is written";
    EXPECT_TRUE(isNew(leaf)) << "a read makes no leaf";
    EXPECT_FALSE(std::filesystem::exists(leafFile(leaf)));

    const auto in = pattern(size, 1);
    ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({0}), in.data(), size), 1);
    EXPECT_EQ(fileBytes(leafFile(leaf)), in) << "the bytes are in the file on return";
    EXPECT_FALSE(storetest::mappedInThisProcess(statOf(leafFile(leaf))));
    EXPECT_EQ(lockCount(image), 0u);
    EXPECT_EQ(MM_GetLeafOffset(image, pos({0})), 0u);

    auto* bytes = static_cast<uint8_t*>(MM_Lock(viaLock, 0));
    ASSERT_NE(bytes, nullptr);
    std::copy(in.begin(), in.end(), bytes);
    ASSERT_EQ(MM_Unlock(viaLock, MM_UNLOCK_WRITTEN_NOW), 1);
    const MM_DESCRIPTOR_BLOCK written = descriptor(leaf), locked = descriptor(viaLock);
    EXPECT_EQ(written.FileReference, locked.FileReference);
    EXPECT_EQ(written.FileOffset, locked.FileOffset);
    EXPECT_EQ(written.BlockSize, locked.BlockSize);
    EXPECT_EQ(written.Owner, locked.Owner);
    EXPECT_EQ(statOf(leafFile(leaf)).st_size, statOf(leafFile(viaLock)).st_size);

    ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({0}), out.data(), size), 1);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + size), in);
    const auto* view = static_cast<const uint8_t*>(MM_Lock(leaf, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), view));
    MM_Unlock(leaf, MM_UNLOCK_READ);

    // The leaf never written shows zeros through its first lock.
    const MM_HANDLE untouched = MM_GetData(image, pos({1}));
    const auto* zeros = static_cast<const uint8_t*>(MM_Lock(untouched, 0));
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(std::count(zeros, zeros + size, 0), std::ptrdiff_t(size));
    MM_Unlock(untouched, MM_UNLOCK_READ);
    EXPECT_EQ(lockCount(image), 0u);
}

// Another thread locks the leaves round and round while they are written:
// every lock succeeds, and no write is lost to a file made anew under it.
TEST_P(NewLeafTest, LocksOfAnotherThreadDuringTheWritesLoseNoByte) {
    const uint32_t side = 256, leaves = 24, size = side * side * 2;
    const MM_IMAGE_HANDLE image = makeImage(side, side, leaves);
    ASSERT_NE(image, 0u);
    std::vector<MM_HANDLE> handles;
    for (uint32_t z = 0; z < leaves; ++z)
        handles.push_back(MM_GetData(image, pos({z})));
    std::atomic<bool> done{false};
    std::atomic<int> failedLocks{0};
    std::thread locker([&] {
        while (!done) {
            for (MM_HANDLE h : handles) {
                if (MM_Lock(h, 0) == nullptr || MM_Unlock(h, MM_UNLOCK_READ) != 1)
                    ++failedLocks;
            }
        }
    });
    for (uint32_t z = 0; z < leaves; ++z) {
        const auto in = pattern(size, uint8_t(z));
        EXPECT_EQ(MM_WriteBufferToLeaf(image, pos({z}), in.data(), size), 1) << "leaf " << z;
    }
    done = true;
    locker.join();
    EXPECT_EQ(failedLocks, 0);
    std::vector<uint8_t> out(size);
    for (uint32_t z = 0; z < leaves; ++z) {
        const auto in = pattern(size, uint8_t(z));
        ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({z}), out.data(), size), 1);
        EXPECT_EQ(out, in) << "leaf " << z;
        const auto* view = static_cast<const uint8_t*>(MM_Lock(handles[z], 0));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(std::equal(in.begin(), in.end(), view)) << "leaf " << z;
        MM_Unlock(handles[z], MM_UNLOCK_READ);
        EXPECT_EQ(fileBytes(leafFile(handles[z])), in) << "leaf " << z;
    }
    EXPECT_EQ(lockCount(image), 0u);
}

// An image whose leaves were written through their files is deleted without
// a view of any of them mapped on the way, and its files go.
TEST_P(NewLeafTest, WrittenImageIsDeletedWithoutMappingItsLeaves) {
    const uint32_t size = 128 * 128 * 2;
    const MM_IMAGE_HANDLE image = makeImage(128, 128, 4);
    ASSERT_NE(image, 0u);
    std::vector<std::string> paths;
    std::vector<struct stat> files;
    std::vector<MM_HANDLE> leaves;
    for (uint32_t z = 0; z < 4; ++z) {
        const auto in = pattern(size, uint8_t(40 + z));
        ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({z}), in.data(), size), 1);
        paths.push_back(leafFile(MM_GetData(image, pos({z}))));
        files.push_back(statOf(paths.back()));
        leaves.push_back(MM_GetData(image, pos({z})));
    }
    s().cache.forEach([&](imagestore::CacheNode& n) {
        EXPECT_EQ(std::count(leaves.begin(), leaves.end(), n.blockHandle), 0)
            << "leaf " << n.blockHandle << " has a view here";
    });
    ASSERT_EQ(MM_DeleteImage(image), 1);
    for (size_t z = 0; z < files.size(); ++z) {
        EXPECT_FALSE(storetest::mappedInThisProcess(files[z])) << paths[z];
        EXPECT_FALSE(std::filesystem::exists(paths[z])) << paths[z];
    }
    EXPECT_TRUE(listed().empty());
}

// Under the lazy writer a leaf written "now" in the disk store is left
// modified in its view for the next write-back of all modified views, so
// it is written through a view there; the store without folder writes
// nothing back and takes its file.
TEST_P(NewLeafTest, UnderTheLazyWriterTheDiskStoreLeavesTheWriteBackToItsSweep) {
    s().settings.lazyWriter = 1;
    const uint32_t size = 64 * 64 * 2;
    const MM_IMAGE_HANDLE image = makeImage(64, 64, 1);
    ASSERT_NE(image, 0u);
    const MM_HANDLE leaf = MM_GetData(image, pos({0}));
    const auto in = pattern(size, 9);
    ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({0}), in.data(), size), 1);
    bool modifiedView = false;
    {
        imagestore::VolumeGuard v;
        s().cache.forEach([&](imagestore::CacheNode& n) {
            modifiedView = modifiedView || (n.blockHandle == leaf && n.view && n.dirty);
        });
    }
    EXPECT_EQ(modifiedView, GetParam());
    MM_PurgeDirtyBlocks();
    EXPECT_EQ(fileBytes(leafFile(leaf)), in);
    std::vector<uint8_t> out(size);
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({0}), out.data(), size), 1);
    EXPECT_EQ(out, in);
    EXPECT_EQ(lockCount(image), 0u);
}

// A block made by MM_Alloc has its file at its full size at once. In the
// store without folder a block made on a caller's thread gets no view and
// takes its space when a view of it is first mapped (or as its bytes are
// written whole), so no write through a view can find the memory full; the
// allocation thread takes its leaves' space as it makes them.
TEST_P(NewLeafTest, MadeBlocksHaveTheirSpaceBeforeAnyView) {
    const bool disk = GetParam();
    const uint32_t leafSize = 128 * 64 * 2;
    const MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({128, 64, 4}), MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    waitForAllocations(1);
    for (uint32_t z = 0; z < 4; ++z) {
        const struct stat st = statOf(leafFile(MM_GetData(image, pos({z}))));
        EXPECT_EQ(st.st_size, off_t(leafSize));
        EXPECT_GE(st.st_blocks * 512, off_t(leafSize)) << "leaf " << z;
    }

    const uint32_t size = 256 * 1024;
    const MM_HANDLE block = MM_Alloc(size, image);
    ASSERT_NE(block, 0u);
    EXPECT_FALSE(isNew(block)) << "its backing is made";
    const struct stat made = statOf(leafFile(block));
    EXPECT_EQ(made.st_size, off_t(size));
    if (!disk) {
        EXPECT_FALSE(storetest::mappedInThisProcess(made));
        EXPECT_LT(made.st_blocks * 512, off_t(size)) << "no space taken before a view";
    }
    auto* bytes = static_cast<uint8_t*>(MM_Lock(block, 0));
    ASSERT_NE(bytes, nullptr);
    EXPECT_GE(statOf(leafFile(block)).st_blocks * 512, off_t(size));
    EXPECT_EQ(std::count(bytes, bytes + size, 0), std::ptrdiff_t(size));
    std::fill(bytes, bytes + size, uint8_t(0x5A));
    ASSERT_EQ(MM_Unlock(block, MM_UNLOCK_WRITTEN_NOW), 1);
    std::vector<uint8_t> back(size);
    auto* again = static_cast<const uint8_t*>(MM_Lock(block, 0));
    ASSERT_NE(again, nullptr);
    std::copy(again, again + size, back.begin());
    MM_Unlock(block, MM_UNLOCK_READ);
    EXPECT_EQ(back, std::vector<uint8_t>(size, 0x5A));
    EXPECT_EQ(MM_Free(block), 1);
    EXPECT_FALSE(std::filesystem::exists(leafFile(block)));
}

// A new leaf written in parts, the last part first and from several
// threads at once, holds every part; the parts between them that were
// never written read as zeros; a leaf held in a view here sees the parts;
// ranges outside the leaf are refused and write nothing.
TEST_P(NewLeafTest, WrittenInPartsHoldsEveryPart) {
    const uint32_t size = 256 * 64 * 2, part = size / 8;
    const MM_IMAGE_HANDLE image = makeImage(256, 64, 2);
    ASSERT_NE(image, 0u);
    const auto in = pattern(size, 3);
    const MM_VECTOR first = pos({0}), second = pos({1});
    ASSERT_EQ(MM_WriteBufferToLeafPart(image, &first, 7 * part, in.data() + 7 * part, part), 1);
    std::vector<std::thread> writers;
    for (uint32_t k = 0; k < 6; ++k)
        writers.emplace_back([&, k] {
            EXPECT_EQ(MM_WriteBufferToLeafPart(image, &first, k * part, in.data() + k * part, part),
                      1);
        });
    for (auto& w : writers)
        w.join();
    std::vector<uint8_t> out(size);
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, first, out.data(), size), 1);
    auto expected = in;
    std::fill(expected.begin() + 6 * part, expected.begin() + 7 * part, 0);
    EXPECT_EQ(out, expected);

    const MM_HANDLE viewed = MM_GetData(image, second);
    const auto* view = static_cast<const uint8_t*>(MM_Lock(viewed, 0));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(MM_Unlock(viewed, MM_UNLOCK_READ), 1);
    ASSERT_EQ(MM_WriteBufferToLeafPart(image, &second, 3, in.data(), part), 1);
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + part, view + 3));
    EXPECT_EQ(view[2], 0);

    const uint8_t byte = 1;
    EXPECT_EQ(MM_WriteBufferToLeafPart(image, &first, size, &byte, 1), 0);
    EXPECT_EQ(MM_WriteBufferToLeafPart(image, &first, size - 1, in.data(), 2), 0);
    EXPECT_EQ(MM_WriteBufferToLeafPart(image, &first, 0xFFFFFFFFu, in.data(), 2), 0);
    EXPECT_EQ(MM_WriteBufferToLeafPart(image, nullptr, 0, in.data(), 2), 0);
    EXPECT_EQ(MM_WriteBufferToLeafPart(image + 1, &first, 0, in.data(), 2), 0);
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, first, out.data(), size), 1);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(lockCount(image), 0u);
}

// Parts of leaves copied from an open file by the system, whether the file
// lies on the file system of the store's leaves or on another: each
// part holds the file's bytes from its offset, a view of the leaf mapped
// here sees them, a leaf locked here takes them through its view, and a
// file that holds fewer bytes than asked, a range outside the leaf and no
// descriptor are refused.
TEST_P(NewLeafTest, PartsCopiedFromAnOpenFile) {
    const uint32_t size = 256 * 64 * 2, part = size / 4;
    const auto source = pattern(size + 1000, 9);
    for (const std::string folder : {"/dev/shm", "/tmp"}) {
        if (!std::filesystem::is_directory(folder))
            continue;
        SCOPED_TRACE(folder);
        const std::string path = folder + "/leaf-source-" + std::to_string(::getpid());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(source.data()), std::streamsize(source.size()));
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const MM_IMAGE_HANDLE image = makeImage(256, 64, 3);
        ASSERT_NE(image, 0u);
        const MM_VECTOR whole = pos({0}), parts = pos({1}), locked = pos({2});

        ASSERT_EQ(MM_WriteFileToLeafPart(image, &whole, 0, fd, 1000, size), 1);
        std::vector<uint8_t> out(size);
        ASSERT_EQ(MM_ReadBufferFromLeaf(image, whole, out.data(), size), 1);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), source.begin() + 1000));

        const MM_HANDLE viewed = MM_GetData(image, parts);
        const auto* view = static_cast<const uint8_t*>(MM_Lock(viewed, 0));
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(MM_Unlock(viewed, MM_UNLOCK_READ), 1);
        ASSERT_EQ(MM_WriteFileToLeafPart(image, &parts, 3 * part, fd, 5, part), 1);
        ASSERT_EQ(MM_WriteFileToLeafPart(image, &parts, 7, fd, 0, part), 1);
        std::vector<uint8_t> expected(size, 0);
        std::copy_n(source.begin() + 5, part, expected.begin() + 3 * part);
        std::copy_n(source.begin(), part, expected.begin() + 7);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), view));

        const MM_HANDLE held = MM_GetData(image, locked);
        auto* bytes = static_cast<uint8_t*>(MM_Lock(held, 0));
        ASSERT_NE(bytes, nullptr);
        ASSERT_EQ(MM_WriteFileToLeafPart(image, &locked, part, fd, 2, part), 1);
        EXPECT_TRUE(std::equal(bytes + part, bytes + 2 * part, source.begin() + 2));
        EXPECT_EQ(bytes[part - 1], 0);
        MM_Unlock(held, MM_UNLOCK_READ);

        const FileRange refused[] = {
            {image, &whole, 0, fd, 1001, size},     // the file ends one byte early
            {image, &whole, 0, fd, 1u << 30, 16},   // past the file's end
            {image, &whole, size - 1, fd, 0, 2},    // past the leaf's end
            {image, &whole, 0xFFFFFFFFu, fd, 0, 2}, // the offset wraps
            {image, nullptr, 0, fd, 0, 2},          // no position
            {image + 1, &whole, 0, fd, 0, 2},       // a leaf is not an image
            {image, &whole, 0, -1, 0, 2},           // no file
            {image, &whole, 0, fd, 0, 0},           // nothing to copy
        };
        for (const FileRange& r : refused)
            EXPECT_EQ(
                MM_WriteFileToLeafPart(r.image, r.position, r.offset, r.fd, r.fileOffset, r.count),
                0)
                << r.offset << " " << r.fileOffset << " " << r.count;
        EXPECT_EQ(lockCount(image), 0u);
        ::close(fd);
        std::remove(path.c_str());
        EXPECT_EQ(MM_DeleteImage(image), 1);
    }
}

// Parts of leaves copied into an open file by the system, whether the file
// lies on the file system of the store's leaves or on another: each range
// of the file holds the leaf's bytes as a lock would show them (a leaf
// written through its file, one never made as zeros, one locked here now,
// one whose view here was changed since it was written), the bytes around
// each range and the file's position stay as they were, and a range
// outside the leaf or the file's offsets, a file that takes no bytes and
// no descriptor are refused.
TEST_P(NewLeafTest, PartsCopiedIntoAnOpenFile) {
    const uint32_t size = 256 * 64 * 2;
    for (const std::string folder : {"/dev/shm", "/tmp"}) {
        if (!std::filesystem::is_directory(folder))
            continue;
        SCOPED_TRACE(folder);
        const MM_IMAGE_HANDLE image = makeImage(256, 64, 4);
        ASSERT_NE(image, 0u);
        const MM_VECTOR written = pos({0}), unmade = pos({1}), locked = pos({2}),
                        changed = pos({3});
        const auto first = pattern(size, 9), second = pattern(size, 40);
        ASSERT_EQ(MM_WriteBufferToLeaf(image, written, first.data(), size), 1);
        ASSERT_EQ(MM_WriteBufferToLeaf(image, changed, first.data(), size), 1);
        const MM_HANDLE changedLeaf = MM_GetData(image, changed);
        auto* view = static_cast<uint8_t*>(MM_Lock(changedLeaf, 0));
        ASSERT_NE(view, nullptr);
        std::copy(second.begin(), second.end(), view);
        ASSERT_EQ(MM_Unlock(changedLeaf, MM_UNLOCK_WRITTEN_LATER), 1);
        const MM_HANDLE held = MM_GetData(image, locked);
        auto* heldView = static_cast<uint8_t*>(MM_Lock(held, 0));
        ASSERT_NE(heldView, nullptr);
        std::copy(second.begin(), second.end(), heldView);

        const std::string path = folder + "/leaf-target-" + std::to_string(::getpid());
        const size_t fileSize = 5 * size;
        std::vector<uint8_t> expected(fileSize, 0xEE);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(expected.data()), std::streamsize(fileSize));
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, 17, SEEK_SET), 17);

        struct Copy {
            const MM_VECTOR* position;
            uint32_t offset;
            uint64_t fileOffset;
            uint32_t count;
            const uint8_t* bytes; // the leaf's bytes, null for zeros
        } copies[] = {
            {&written, 0, 0, size, first.data()},                 // whole, at the file's start
            {&unmade, 100, size + 3, size - 200, nullptr},        // zeros over the file's bytes
            {&locked, 1, 2 * size + 1, size - 1, second.data()},  // through the view
            {&changed, 0, 3 * size + 7, size / 2, second.data()}, // the view's change
            {&written, size - 5, 5 * size - 5, 5, first.data()},  // the leaf's last bytes
            {&written, 12, 6 * size, 64, first.data()},           // past the file's end
        };
        expected.resize(6 * size + 64, 0);
        for (const Copy& c : copies) {
            ASSERT_EQ(
                MM_WriteLeafPartToFile(image, c.position, c.offset, fd, c.fileOffset, c.count), 1)
                << c.offset << " " << c.fileOffset;
            for (uint32_t i = 0; i < c.count; ++i)
                expected[c.fileOffset + i] = c.bytes ? c.bytes[c.offset + i] : 0;
        }
        EXPECT_EQ(fileBytes(path), expected);
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 17) << "the file's position stays";
        EXPECT_EQ(lockCount(image), 1u) << "only the lock held here";
        MM_Unlock(held, MM_UNLOCK_READ);
        EXPECT_TRUE(isNew(MM_GetData(image, unmade))) << "a copy out makes no leaf";

        const int readOnly = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(readOnly, 0);
        const FileRange refused[] = {
            {image, &written, size - 1, fd, 0, 2},            // past the leaf's end
            {image, &written, 0xFFFFFFFFu, fd, 0, 2},         // the offset wraps
            {image, &written, 0, fd, uint64_t(INT64_MAX), 2}, // past the file's offsets
            {image, nullptr, 0, fd, 0, 2},                    // no position
            {image + 1, &written, 0, fd, 0, 2},               // a leaf is not an image
            {image, &written, 0, -1, 0, 2},                   // no file
            {image, &written, 0, fd, 0, 0},                   // nothing to copy
            {image, &written, 0, readOnly, 0, size},          // the file takes nothing
            {image, &unmade, 0, readOnly, 0, size},           // nor zeros
            {image, &changed, 0, readOnly, 0, size},          // nor a view's bytes
        };
        for (const FileRange& r : refused)
            EXPECT_EQ(
                MM_WriteLeafPartToFile(r.image, r.position, r.offset, r.fd, r.fileOffset, r.count),
                0)
                << r.offset << " " << r.fileOffset << " " << r.count;
        EXPECT_EQ(fileBytes(path), expected);
        EXPECT_EQ(lockCount(image), 0u);
        ::close(readOnly);
        ::close(fd);
        std::remove(path.c_str());
        EXPECT_EQ(MM_DeleteImage(image), 1);
    }
}

// Leaves of a new image made while files of a deleted image's leaves of
// their size are kept for reuse: whatever the deleted image held, a leaf
// reads as zeros before it is written, through a read, a lock and around a
// part written; a leaf written whole holds exactly its new bytes.
TEST_P(NewLeafTest, LeavesMadeAfterADeletionShowNothingOfTheDeletedImage) {
    const uint32_t width = 256, height = 64, leaves = 4, size = width * height * 2;
    const MM_IMAGE_HANDLE old = MM_CreateNDIM(vec({width, height, leaves}), MM_16_BIT_GREY, 0);
    ASSERT_NE(old, 0u);
    for (uint32_t k = 0; k < leaves; ++k) {
        const auto bytes = pattern(size, uint8_t(11 + k));
        ASSERT_EQ(MM_WriteBufferToLeaf(old, pos({k}), bytes.data(), size), 1);
    }
    // One leaf of the deleted image mapped here, the others only written.
    ASSERT_NE(MM_Lock(MM_GetData(old, pos({0})), 0), nullptr);
    MM_Unlock(MM_GetData(old, pos({0})), MM_UNLOCK_READ);
    ASSERT_EQ(MM_DeleteImage(old), 1);

    const MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({width, height, leaves}), MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    const std::vector<uint8_t> zeros(size, 0);
    std::vector<uint8_t> out(size);
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({0}), out.data(), size), 1);
    EXPECT_EQ(out, zeros);

    const MM_HANDLE locked = MM_GetData(image, pos({1}));
    const auto* view = static_cast<const uint8_t*>(MM_Lock(locked, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(std::equal(zeros.begin(), zeros.end(), view));
    MM_Unlock(locked, MM_UNLOCK_READ);

    const auto in = pattern(size, 5);
    const MM_VECTOR part = pos({2});
    ASSERT_EQ(MM_WriteBufferToLeafPart(image, &part, size / 2, in.data(), size / 4), 1);
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, part, out.data(), size), 1);
    auto expected = zeros;
    std::copy(in.begin(), in.begin() + size / 4, expected.begin() + size / 2);
    EXPECT_EQ(out, expected);

    ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({3}), in.data(), size), 1);
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({3}), out.data(), size), 1);
    EXPECT_EQ(out, in);
    const MM_HANDLE whole = MM_GetData(image, pos({3}));
    view = static_cast<const uint8_t*>(MM_Lock(whole, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), view));
    MM_Unlock(whole, MM_UNLOCK_READ);
    EXPECT_EQ(lockCount(image), 0u);
    EXPECT_EQ(MM_DeleteImage(image), 1);
}

// A lock to overwrite a new leaf hands out the view kept of a deleted leaf
// of its size, only in the store without folder, only for a leaf never
// made, once: what the caller writes there is the leaf, to every road to
// it. Anything else is refused, leaving the leaf as it was.
TEST_P(NewLeafTest, ALockToOverwriteTakesAFreedLeafsViewOnlyForALeafNeverMade) {
    const uint32_t width = 256, height = 64, size = width * height * 2;
    const MM_IMAGE_HANDLE first = makeImage(width, height, 2);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(MM_LockNewLeafToOverwrite(MM_GetData(first, pos({0}))), nullptr)
        << "no freed leaf of the size is kept";
    EXPECT_TRUE(isNew(MM_GetData(first, pos({0}))));
    EXPECT_EQ(MM_LockNewLeafToOverwrite(0), nullptr);

    const MM_IMAGE_HANDLE old = MM_CreateNDIM(vec({width, height, 1}), MM_16_BIT_GREY, 0);
    ASSERT_NE(old, 0u);
    const MM_HANDLE oldLeaf = MM_GetData(old, pos({0}));
    auto* oldView = static_cast<uint8_t*>(MM_Lock(oldLeaf, 0));
    ASSERT_NE(oldView, nullptr);
    std::fill(oldView, oldView + size, uint8_t(0x77));
    MM_Unlock(oldLeaf, MM_UNLOCK_WRITTEN_LATER);
    ASSERT_EQ(MM_DeleteImage(old), 1);

    const MM_HANDLE leaf = MM_GetData(first, pos({1}));
    auto* view = static_cast<uint8_t*>(MM_LockNewLeafToOverwrite(leaf));
    if (GetParam()) {
        EXPECT_EQ(view, nullptr) << "a disk store keeps no views";
        EXPECT_TRUE(isNew(leaf));
        EXPECT_EQ(MM_DeleteImage(first), 1);
        return;
    }
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(lockCount(first), 1u);
    const auto in = pattern(size, 3);
    std::copy(in.begin(), in.end(), view);
    EXPECT_EQ(MM_Unlock(leaf, MM_UNLOCK_WRITTEN_LATER), 1);
    EXPECT_EQ(lockCount(first), 0u);
    EXPECT_EQ(MM_LockNewLeafToOverwrite(leaf), nullptr) << "the leaf is made now";
    std::vector<uint8_t> out(size);
    ASSERT_EQ(MM_ReadBufferFromLeaf(first, pos({1}), out.data(), size), 1);
    EXPECT_EQ(out, in);
    const auto* again = static_cast<const uint8_t*>(MM_Lock(leaf, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), again));
    MM_Unlock(leaf, MM_UNLOCK_READ);
    EXPECT_EQ(MM_LockNewLeafToOverwrite(MM_GetData(first, pos({0}))), nullptr)
        << "the one kept view is taken";
    EXPECT_EQ(MM_DeleteImage(first), 1);
}

// Results of a plane of 16 MiB made and deleted one after another, each
// filled in place where a freed leaf's view is offered and written through
// its file otherwise, as the fill of a new leaf does: from the second on,
// every new leaf takes the one deleted before it, so that a run of calls
// never alternates between kept pages and fresh ones.
TEST_P(NewLeafTest, FreedLeavesOfSixteenMebibytesAreKeptForEveryNextOne) {
    if (GetParam())
        GTEST_SKIP() << "a disk store keeps no views";
    const uint32_t side = 4096;
    const std::vector<uint8_t> bytes(std::size_t(side) * side, 0x5A);
    for (int call = 0; call < 4; ++call) {
        const MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({side, side, 1}), MM_8_BIT_GREY, 0);
        ASSERT_NE(image, 0u);
        const MM_HANDLE leaf = MM_GetData(image, pos({0}));
        auto* view = static_cast<uint8_t*>(MM_LockNewLeafToOverwrite(leaf));
        EXPECT_EQ(view != nullptr, call > 0) << "call " << call;
        if (view != nullptr) {
            std::copy(bytes.begin(), bytes.end(), view);
            MM_Unlock(leaf, MM_UNLOCK_WRITTEN_LATER);
        } else {
            ASSERT_EQ(
                MM_WriteBufferToLeaf(image, pos({0}), bytes.data(), std::uint32_t(bytes.size())),
                1);
        }
        ASSERT_EQ(MM_DeleteImage(image), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, NewLeafTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "Disk" : "WithoutFolder";
                         });

} // namespace new_leaves_test

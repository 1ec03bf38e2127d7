/*
 * Checks the handle functions and GlobalLockGuard by what they return. No function reports the
 * lock count, so the tests infer it from GlobalUnlock's result and from GlobalReAlloc, which
 * returns 0 while a lock is held. The block table is shared by the whole process, so the thread
 * test compares block counts with a starting value. An injected failure is process-wide too, and
 * has to be spent or cleared before other tests allocate.
 */
#include "platform/global_memory.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace global_memory_test {

TEST(GlobalMemory, ZeroFilledBlockLocksToItsBytesAndFreesOnce) {
    const HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GlobalSize(h), 100u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0);
    p[99] = 7;
    EXPECT_EQ(GlobalLock(h), p); // a second lock, same address
    // Two locks are held here, so the first unlock reports one left and the second reports none.
    EXPECT_EQ(GlobalUnlock(h), 1);
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(GlobalUnlock(h), 0); // not locked any more
    EXPECT_EQ(GlobalFree(h), 0u);
    // A freed handle reaches nothing.
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GlobalReAlloc(h, 10, GHND), 0u);
}

TEST(GlobalMemory, UnknownAndOversizedRequestsFail) {
    // These are 0, the two values the table skips, and 1, which lies below the first handle, 0x10.
    // GlobalFree(0) returns 0, so for that handle success and failure look alike.
    for (HGLOBAL h : {0u, 1u, 0xFFFEu, 0xFFFFFFFFu}) {
        EXPECT_EQ(GlobalLock(h), nullptr) << h;
        EXPECT_EQ(GlobalSize(h), 0u) << h;
        EXPECT_EQ(GlobalFree(h), h) << h;
    }
    // One byte past the limit, refused by the size test before memory is asked for.
    EXPECT_EQ(GlobalAlloc(GHND, (std::size_t{1} << 31) + 1), 0u);
    // An empty block is still a real one: a byte is allocated to give it an address, while its
    // recorded size stays 0.
    const HGLOBAL empty = GlobalAlloc(GHND, 0);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(GlobalSize(empty), 0u);
    EXPECT_EQ(GlobalFree(empty), 0u);
}

TEST(GlobalMemory, ReAllocKeepsHandleAndBytesAndRefusesLockedBlocks) {
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(h, 0u);
    std::memcpy(GlobalLock(h), "abcd", 4);
    EXPECT_EQ(GlobalReAlloc(h, 64, GHND), 0u); // locked: its holder uses the address
    EXPECT_EQ(GlobalSize(h), 4u);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 64, GHND), h);
    EXPECT_EQ(GlobalSize(h), 64u);
    const auto* p = static_cast<const char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    for (int i = 4; i < 64; ++i)
        ASSERT_EQ(p[i], 0);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 2, 0), h);
    EXPECT_EQ(GlobalSize(h), 2u);
    EXPECT_EQ(GlobalFree(h), 0u);
}

TEST(GlobalMemory, HandlesFromManyThreadsAreDistinctAndNeverReused) {
    const std::size_t before = platform::GlobalBlockCount();
    // Sized up front, so the reference each thread holds to its own list stays valid, and no two
    // threads write to the same list.
    std::vector<std::vector<HGLOBAL>> made(6);
    std::vector<std::thread> threads;
    for (auto& list : made)
        threads.emplace_back([&list] {
            for (int i = 0; i < 300; ++i) {
                const HGLOBAL h = GlobalAlloc(GHND, 16);
                // Recorded before the free, so that freed handles are checked for repeats as well.
                list.push_back(h);
                if (i % 2)
                    GlobalFree(h);
            }
        });
    for (auto& t : threads)
        t.join();
    std::set<HGLOBAL> all;
    for (const auto& list : made)
        for (HGLOBAL h : list) {
            EXPECT_NE(h, 0u);
            EXPECT_TRUE(all.insert(h).second) << "handle given twice: " << h;
        }
    // Each of the 6 threads makes 300 blocks and frees the 150 with odd i, so 6 * 150 = 900 stay
    // alive. The loop below frees those, at the even indexes.
    EXPECT_EQ(platform::GlobalBlockCount(), before + 900);
    for (const auto& list : made)
        for (std::size_t i = 0; i < list.size(); i += 2)
            EXPECT_EQ(GlobalFree(list[i]), 0u);
    EXPECT_EQ(platform::GlobalBlockCount(), before);
    // Freed handles are not handed out again.
    const HGLOBAL next = GlobalAlloc(GHND, 1);
    EXPECT_EQ(all.count(next), 0u);
    GlobalFree(next);
}

TEST(GlobalMemory, InjectedFailureHitsExactlyTheChosenAllocation) {
    // One request is let through, so the first succeeds and the second fails.
    platform::FailGlobalAllocation(1);
    const HGLOBAL first = GlobalAlloc(GHND, 16);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(GlobalAlloc(GHND, 16), 0u);
    // A failed resize leaves the block as it was.
    platform::FailGlobalAllocation(0);
    EXPECT_EQ(GlobalReAlloc(first, 64, GMEM_MOVEABLE), 0u);
    EXPECT_EQ(GlobalSize(first), 16u);
    // The failure is spent: later requests succeed again.
    const HGLOBAL again = GlobalAlloc(GHND, 16);
    EXPECT_NE(again, 0u);
    // Armed and then cleared before any request, so the next one must succeed.
    platform::FailGlobalAllocation(0);
    platform::FailGlobalAllocation(-1);
    const HGLOBAL cleared = GlobalAlloc(GHND, 16);
    EXPECT_NE(cleared, 0u);
    for (HGLOBAL h : {first, again, cleared})
        EXPECT_EQ(GlobalFree(h), 0u);
}

// GlobalReAlloc refuses a locked block, so it tells whether a guard still
// holds its lock.
TEST(GlobalLockGuard, HoldsOneLockUntilItEndsAndRefusesShortBlocks) {
    const HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, 0u);
    {
        // The minimum equals the size, which is enough; only a smaller block is refused.
        platform::GlobalLockGuard guard(h, 16);
        ASSERT_TRUE(guard);
        EXPECT_EQ(guard.handle(), h);
        EXPECT_EQ(guard.size(), 16u);
        // Element 3 covers bytes 12 to 15. On a little-endian machine its low byte, 0x04, comes
        // first, and that is what moved.bytes()[12] reads below.
        guard.as<std::uint32_t>()[3] = 0x01020304;
        EXPECT_EQ(GlobalReAlloc(h, 32, GHND), 0u); // locked
        // The move hands over the one lock without taking another, and leaves guard empty so that
        // its destructor unlocks nothing. A single unlock() on moved is then enough to let the
        // block be resized.
        platform::GlobalLockGuard moved(std::move(guard));
        EXPECT_FALSE(guard);
        EXPECT_EQ(moved.bytes()[12], std::byte{0x04});
        EXPECT_EQ(GlobalReAlloc(h, 32, GHND), 0u);
        moved.unlock();
        EXPECT_FALSE(moved);
        EXPECT_EQ(moved.size(), 0u);
        EXPECT_EQ(GlobalReAlloc(h, 24, GHND), h); // unlocked by unlock()
        platform::GlobalLockGuard again(h);
        EXPECT_EQ(again.size(), 24u);
    }
    EXPECT_EQ(GlobalReAlloc(h, 32, GHND), h); // unlocked at the scope's end
    struct Case {
        HGLOBAL block;
        std::size_t minimum;
    };
    // The block has 32 bytes by now, so a minimum of 33 misses by one. That guard had to lock the
    // block to measure it, and must give the lock back.
    for (const Case& c : {Case{h, 33}, Case{0, 0}, Case{0xFFFEu, 0}}) {
        platform::GlobalLockGuard refused(c.block, c.minimum);
        EXPECT_FALSE(refused) << c.block << " " << c.minimum;
        EXPECT_EQ(refused.bytes(), nullptr);
        EXPECT_EQ(refused.size(), 0u);
    }
    EXPECT_EQ(GlobalReAlloc(h, 40, GHND), h); // the refused guard left no lock behind
    EXPECT_EQ(GlobalFree(h), 0u);
}

} // namespace global_memory_test

// Blocks kept across calls: a later lease gets the same memory, zeroed
// whatever the earlier wrote; two leases at once never share a block; the
// blocks kept stay within their bounds and go when released.
#include "leaffill/kept_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace leaffilltest {

using leaffill::KeptBlock;

class KeptBlocks : public ::testing::Test {
protected:
    void SetUp() override { leaffill::releaseKeptBlocks(); }
    void TearDown() override { leaffill::releaseKeptBlocks(); }

    static bool allZero(const KeptBlock& block) {
        return std::all_of(block.data(), block.data() + block.size(),
                           [](uint8_t b) { return b == 0; });
    }
};

TEST_F(KeptBlocks, LaterLeaseTakesTheSameMemoryZeroed) {
    uint8_t* first = nullptr;
    {
        KeptBlock block(1 << 20);
        ASSERT_FALSE(block.empty());
        EXPECT_TRUE(allZero(block));
        first = block.data();
        std::memset(block.data(), 0x5A, block.size());
    }
    EXPECT_EQ(leaffill::keptBlockCount(), 1u);
    // A larger lease than the first wrote: the written part is cleared,
    // the rest was never touched.
    KeptBlock again((1 << 20) + 4096);
    EXPECT_EQ(again.data(), first);
    EXPECT_TRUE(allZero(again));
    EXPECT_EQ(leaffill::keptBlockCount(), 0u) << "a leased block is not offered again";
}

TEST_F(KeptBlocks, LeasesAtOnceGetBlocksOfTheirOwn) {
    KeptBlock a(4096);
    KeptBlock b(4096);
    EXPECT_NE(a.data(), b.data());
    std::memset(a.data(), 1, a.size());
    EXPECT_TRUE(allZero(b));
    // A moved lease is still one lease.
    KeptBlock moved(std::move(a));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(moved.data()[0], 1);
    moved.reset();
    b.reset();
    EXPECT_EQ(leaffill::keptBlockCount(), 2u);
    // The closest fit is leased: both are the same size here, and a third
    // is mapped only when both are out.
    KeptBlock c(100), d(100), e(100);
    EXPECT_EQ(leaffill::keptBlockCount(), 0u);
    EXPECT_NE(c.data(), d.data());
    EXPECT_NE(d.data(), e.data());
}

TEST_F(KeptBlocks, KeptBlocksStayWithinTheirBounds) {
    {
        std::vector<KeptBlock> many;
        for (size_t i = 0; i < leaffill::kKeptBlocksMost + 3; ++i)
            many.emplace_back(size_t{64} << 10);
    }
    EXPECT_EQ(leaffill::keptBlockCount(), leaffill::kKeptBlocksMost);
    {
        // Beyond the byte bound a block is not kept at all.
        KeptBlock huge(leaffill::kKeptBlockBytesMost + 1);
        EXPECT_FALSE(huge.empty());
    }
    EXPECT_LE(leaffill::keptBlockBytes(), leaffill::kKeptBlockBytesMost);
    leaffill::releaseKeptBlocks();
    EXPECT_EQ(leaffill::keptBlockCount(), 0u);
    EXPECT_EQ(leaffill::keptBlockBytes(), 0u);
}

} // namespace leaffilltest

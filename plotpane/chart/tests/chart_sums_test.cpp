// The trace sums against plain 64-bit loops: every length around the
// vector step and the block, and the values that stress the lanes (all
// zero, all at the top of the type, bits above a 12-bit word's range).
#include "chart_sums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

template <class P> std::uint64_t Plain(const std::vector<P>& v, std::uint32_t mask) {
    std::uint64_t s = 0;
    for (const P p : v)
        s += std::uint32_t(p) & mask;
    return s;
}

template <class P> std::vector<std::vector<P>> Cases(P top) {
    std::mt19937 random(7);
    std::vector<std::vector<P>> out;
    for (const std::size_t n :
         {0, 1, 15, 63, 64, 65, 127, 1000, 64 * 4096 - 1, 64 * 4096, 64 * 4096 * 3 + 17}) {
        std::vector<P> v(n);
        for (P& p : v)
            p = P(random());
        out.push_back(v);
        out.push_back(std::vector<P>(n, top));
        out.push_back(std::vector<P>(n, P(0)));
    }
    return out;
}

TEST(ChartSums, EqualPlainLoops) {
    for (const auto& v : Cases<std::uint16_t>(0xFFFF)) {
        EXPECT_EQ(chart::SumWords(v.data(), v.size()), Plain(v, 0xFFFF)) << v.size();
        EXPECT_EQ(chart::SumTwelveBitWords(v.data(), v.size()), Plain(v, 0x0FFF)) << v.size();
    }
    for (const auto& v : Cases<std::uint8_t>(0xFF))
        EXPECT_EQ(chart::SumBytes(v.data(), v.size()), Plain(v, 0xFF)) << v.size();
}

} // namespace

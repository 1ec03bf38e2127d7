// The 8-bit counting kernel against a plain loop, over lengths around its
// unrolled step, runs of one value, every value and counts past 16 bits.
#include "histogram_counts.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The reference answer: one increment per byte from index `from` onward, on top of `start` in each
// bin. A byte past the last bin is counted in the last one, so with 100 bins byte 200 goes to bin
// 99. bins must be at least 1, since bins - 1 would wrap at 0.
std::vector<std::uint32_t> PlainCounts(const std::vector<std::uint8_t>& bytes, std::size_t from,
                                       std::uint32_t bins, std::uint32_t start) {
    std::vector<std::uint32_t> counts(bins, start);
    for (std::size_t i = from; i < bytes.size(); ++i)
        ++counts[std::min<std::uint32_t>(bytes[i], bins - 1)];
    return counts;
}

struct BytesCase {
    std::string what;
    std::vector<std::uint8_t> bytes;
    std::size_t from = 0; // first byte counted: starts off any alignment
    std::uint32_t bins = 256;
    std::uint32_t start = 0; // every bin's count before counting
};

// The generator's output is fixed by its seed, so a failing case fails again with the same bytes.
std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes)
        b = std::uint8_t(rng());
    return bytes;
}

std::vector<BytesCase> Cases() {
    std::vector<BytesCase> cases;
    for (std::size_t n = 0; n <= 67; ++n)
        cases.push_back({"random length " + std::to_string(n), RandomBytes(n, std::uint32_t(n))});
    // Each buffer is lengthened by `from`, so that 1000 bytes are left to count at every offset.
    for (std::size_t from = 1; from < 8; ++from)
        cases.push_back(
            {"unaligned from " + std::to_string(from), RandomBytes(1000 + from, 99), from});
    // 7 shares no factor with 256, so i * 7 cut to a byte takes all 256 values in each 256 steps,
    // and every bin ends at 37.
    std::vector<std::uint8_t> every(256 * 37);
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = std::uint8_t(i * 7);
    cases.push_back({"every value", every});
    for (const std::uint8_t v : {0, 1, 128, 255})
        cases.push_back({"run of " + std::to_string(v), std::vector<std::uint8_t>(4099, v)});
    // Past 2^16 in one bin, and across several of the kernel's blocks.
    cases.push_back({"one value past 2^16", std::vector<std::uint8_t>(70001, 42)});
    cases.push_back({"one value over blocks", std::vector<std::uint8_t>(1000003, 200)});
    // Every fifth byte is 3, which gives 160003 of them and 640010 of 250, so two bins pass 16
    // bits in one run.
    std::vector<std::uint8_t> two(800013);
    for (std::size_t i = 0; i < two.size(); ++i)
        two[i] = i % 5 == 0 ? 3 : 250;
    cases.push_back({"two values over blocks", two});
    // Bins starting at 1000 show that the kernel adds to the caller's counts and does not clear
    // them.
    cases.push_back({"added to earlier counts", RandomBytes(5000, 7), 0, 256, 1000});
    cases.push_back({"fewer bins: the rest in the last", RandomBytes(3001, 8), 0, 100});
    cases.push_back({"one bin", RandomBytes(77, 9), 0, 1});
    return cases;
}

TEST(CountBytes, EqualsAPlainLoop) {
    for (const BytesCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> counts(c.bins, c.start);
        histokit::CountPlane(c.bytes.data() + c.from, c.bytes.size() - c.from, MM_8_BIT_GREY,
                             counts.data(), c.bins);
        EXPECT_EQ(counts, PlainCounts(c.bytes, c.from, c.bins, c.start));
    }
}

} // namespace

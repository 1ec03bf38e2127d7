// Counts of byte values (a histogram of 256 bins), over runs added one by
// one (a plane's rows, say):
//
//   pixel::ByteCounts counts;
//   for (each row)
//       counts.add(bins, width);
//   counts.addTo(histogram); // histogram[v] += how many bytes were v
//
// Consecutive bytes go to eight tables in turn, so that runs of one value do
// not wait on one counter's increment, and are read eight at a time: with
// a load per byte, some processors fall for long stretches into waiting on
// the counters' stores for every load. (Which byte of a word is which does
// not matter to their counts.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pixel {

class ByteCounts {
public:
    void add(const std::uint8_t* bytes, std::size_t n) {
        std::size_t i = 0;
        for (; i + kUnroll <= n; i += kUnroll) {
            std::uint64_t words[kUnroll / 8];
            std::memcpy(words, bytes + i, kUnroll);
#pragma GCC unroll 16
            for (std::size_t k = 0; k < kUnroll; ++k)
                ++tables_[k % kTables][(words[k / 8] >> (8 * (k % 8))) & 0xFF];
        }
        for (; i < n; ++i)
            ++tables_[0][bytes[i]];
    }

    // Adds the count of every value v to counts[v].
    template <class Count> void addTo(Count* counts) const {
        for (std::size_t v = 0; v < 256; ++v) {
            std::uint64_t sum = 0;
            for (const auto& table : tables_)
                sum += table[v];
            counts[v] += Count(sum);
        }
    }

private:
    static constexpr std::size_t kTables = 8;
    static constexpr std::size_t kUnroll = 16;
    // A line past each table's 256 counters: one value's counters in the
    // eight tables must not lie a multiple of 4 KiB apart, where a load
    // waits on each store to another of them as if it were its own.
    static constexpr std::size_t kTableStride = 256 + 16;
    // Each table counts at most one byte in eight of what was added.
    std::uint32_t tables_[kTables][kTableStride] = {};
};

} // namespace pixel

// A channel's display map (one 8-bit level per input level) with every
// index of a sample range present: entries past the table's end repeat its
// last one, so that the row kernels index it with no bound per pixel. Made
// once per plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace display {

// The first `range` entries of the table, padded with its last entry; empty
// for an empty table.
std::vector<std::uint8_t> PaddedCopy(const std::uint8_t* table, std::size_t size,
                                     std::size_t range);

// The table itself when it covers the range, else its padded copy. data()
// is null for an empty table.
class PaddedMap {
public:
    PaddedMap(const std::uint8_t* table, std::size_t size, std::size_t range);
    PaddedMap(const PaddedMap&) = delete;
    PaddedMap& operator=(const PaddedMap&) = delete;
    const std::uint8_t* data() const { return data_; }

private:
    std::vector<std::uint8_t> storage_;
    const std::uint8_t* data_ = nullptr;
};

} // namespace display

// A channel's display map (one 8-bit level per input level) with every
// index of a sample range present: entries past the table's end repeat its
// last one, so that the row kernels index it with no bound per pixel. Made
// once per plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imagestore/images.h"

namespace display {

// The first `range` entries of the table, padded with its last entry; empty
// for an empty table.
std::vector<std::uint8_t> PaddedCopy(const std::uint8_t* table, std::size_t size,
                                     std::size_t range);

// The table itself when it covers the range, else its padded copy. data()
// is null for an empty table. Whether the map can be worked out by
// arithmetic is found with it, once per plane: shift() -1 for a map that
// is looked up; else, with scale() 0, a shift map (ShiftMapOf), and with a
// scale, a scale map (ScaleMapOf) of that scale and shift.
class PaddedMap {
public:
    PaddedMap(const std::uint8_t* table, std::size_t size, std::size_t range);
    PaddedMap(const PaddedMap&) = delete;
    PaddedMap& operator=(const PaddedMap&) = delete;
    const std::uint8_t* data() const { return data_; }
    int shift() const { return shift_; }
    std::uint16_t scale() const { return scale_; }

private:
    std::vector<std::uint8_t> storage_;
    const std::uint8_t* data_ = nullptr;
    int shift_ = -1;
    std::uint16_t scale_ = 0;
};

// The s in 0..16 for which every index i below `range` maps to
// min(255, i >> s), as the default maps of 12-, 14- and 16-bit images do:
// such a map is worked out by arithmetic in place of a look-up per sample.
// -1 for any other map, a null one or an empty range.
int ShiftMapOf(const std::uint8_t* padded, std::size_t range);

// A linear map from 0: every index i maps to
// min(255, (i * scale) >> (16 + shift)), as the default maps of images whose
// map range is 0 to the type's top are (level i x 255 / top).
struct ScaleMap {
    std::uint16_t scale = 0;
    int shift = 0;
};

// The scale map that every index below `range` follows, found from the
// first index at the top level; nothing for any other map.
std::optional<ScaleMap> ScaleMapOf(const std::uint8_t* padded, std::size_t range);

// A stored map table of the image store padded to the index range of the
// pixel type (pixel::MapIndexRange); nothing when the table is empty or
// cannot be locked.
std::optional<std::vector<std::uint8_t>> PaddedStoreMap(MM_HANDLE table, int type);

} // namespace display

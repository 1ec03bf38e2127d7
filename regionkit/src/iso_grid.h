// The grid of an isometric record as the plot and the data file read it:
// refused unless its sizes are at least 1 and its block holds x x y
// values.
#pragma once

#include "plot_blocks.h"

#include "regionkit/regionkit.h"

#include <cstdint>

namespace regionkit {

class IsoGridView {
public:
    explicit IsoGridView(const ROI_ISODATA& grid)
        : grid_(grid),
          block_(grid.x >= 1 && grid.y >= 1 ? grid.hData : 0,
                 CheckedBytes(std::uint64_t(grid.x >= 1 ? grid.x : 0),
                              std::uint64_t(grid.y >= 1 ? grid.y : 0), sizeof(std::uint16_t))) {}
    explicit operator bool() const { return bool(block_); }
    int nx() const { return grid_.x; }
    int ny() const { return grid_.y; }
    std::uint16_t value(int r, int c) const {
        return block_.as<std::uint16_t>()[std::size_t(r) * std::size_t(grid_.x) + std::size_t(c)];
    }

private:
    const ROI_ISODATA& grid_;
    LockedPlotBlock block_;
};

} // namespace regionkit

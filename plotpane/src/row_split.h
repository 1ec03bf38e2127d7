// The views' split of a DIB's rows over the tree's row-band threads when
// it is copied into a surface: a million pixels or more go over every band
// thread, smaller ones stay on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

namespace plotpane {

using RowWork = std::function<void(std::uint32_t first, std::uint32_t end)>;
using RowSplit = std::function<void(std::uint32_t rows, const RowWork& work)>;

// The split for rows of `width` pixels.
RowSplit BandSplit(std::uint32_t width);

} // namespace plotpane

// The composition of unzoomed 16-bit channel rows into 24-bit pixels: each
// sample through its channel's map table to a level, the level through the
// channel's LUT to blue, green and red, the channels added and cut at 255.
// The look-ups are scalar (a vector gather of the random table bytes is
// slower than plain loads); the adding and packing come in
// instruction-set variants, of which the best the processor runs is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "instruction_set/kernel_variants.h"

namespace screenout {

// One channel's row: its samples, its map table of 65536 levels and its
// LUT as blue | green << 8 | red << 16.
struct ChannelRow16 {
    const std::uint16_t* samples = nullptr;
    const std::uint8_t* map = nullptr;
    const std::uint32_t* packed = nullptr;
};

// n pixels of `count` channels (at least one) written blue, green, red at
// `out`, which takes exactly 3 x n bytes.
using ComposeRow16 = void (*)(const ChannelRow16* channels, int count, std::size_t n,
                              std::uint8_t* out);

// The kernel this processor runs best.
ComposeRow16 ComposeRow16Kernel();

// Every variant this processor runs, portable one first, for the tests and
// the benchmark.
std::vector<instruction_set::Variant<ComposeRow16>> ComposeRow16Variants();

} // namespace screenout

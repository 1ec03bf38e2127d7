// Run-length masks from chains: each closed segment an outline filled by
// the winding rule, the outlines combined by exclusive or, the pixels
// listed as runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace regionkit {

inline constexpr std::size_t kMaskBlockStep = 4096;
// Runs a mask block can count: its header holds n as a signed 16-bit value.
inline constexpr std::size_t kMaxMaskRuns = 32767;

// The size a mask block of n runs reaches by the growth rule: it starts at
// 4096 bytes and grows by 4096 whenever, after a run, (runs + 2) x 8 reaches
// its size.
std::size_t MaskBlockSize(std::size_t runs);

// A new mask block; 0 with nothing left allocated for a chain that cannot
// be read, an open segment, a vertex outside the 16-bit coordinates, more
// than kMaxMaskRuns runs, or no memory.
std::uint32_t CreateMaskFromChain(std::uint32_t chain);

} // namespace regionkit

// Rows of a plane split into bands over a few threads kept for the purpose:
// woken once per plane, they and the calling thread take bands from one
// counter until none is left, so a worker that is slow to wake leaves its
// share to the others instead of holding the caller up. One plane at a time:
// a caller that finds the threads busy does all the rows itself.
#pragma once

#include <cstdint>

namespace rowbands {

using BandWork = void (*)(const void* context, std::uint32_t first, std::uint32_t end);

// Calls work(context, first, end) for bands covering rows [0, rows), on at
// most `threads` threads, the caller among them; returns when every band is
// done.
void RunInBands(std::uint32_t rows, unsigned threads, BandWork work, const void* context);

// Threads kept for the bands besides the caller's: one fewer than the
// processors the process may use when the pool starts, within a cap where
// more threads stop paying.
unsigned BandWorkers();

// The kept threads and the caller's.
unsigned AllBandThreads();

} // namespace rowbands

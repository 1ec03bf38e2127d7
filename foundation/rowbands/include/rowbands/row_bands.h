// Rows of a plane split into bands over a few threads kept for the purpose:
// woken once per plane, they and the calling thread take bands from one
// counter until none is left, so a worker that is slow to wake leaves its
// share to the others instead of holding the caller up. One plane at a time:
// a caller that finds the threads busy does all the rows itself. One pool
// per process, in its own shared library, so that a host's cap holds for
// every imaging library.
#pragma once

#include <cstdint>

#ifndef TARVINE_ROWBANDS_EXPORT
#define TARVINE_ROWBANDS_EXPORT
#endif

namespace TARVINE_ROWBANDS_EXPORT rowbands {

using BandWork = void (*)(const void* context, std::uint32_t first, std::uint32_t end);

// Calls work(context, first, end) for bands covering rows [0, rows), on at
// most `threads` threads, the caller among them; returns when every band is
// done.
void RunInBands(std::uint32_t rows, unsigned threads, BandWork work, const void* context);

// Threads a plane may use besides the caller's: one fewer than the
// processors the process may use, within a limit where more threads stop
// paying, or fewer when the host capped them (worker_threads.h).
unsigned BandWorkers();

// Those threads and the caller's.
unsigned AllBandThreads();

} // namespace rowbands

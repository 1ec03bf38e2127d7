// The heap's growth in huge pages, for a program that builds many small
// objects while it starts.
#pragma once

#include "platform/platform_export.h"

#include <cstddef>

namespace TARVINE_PLATFORM_EXPORT platform {

// Keeps `slack` bytes free at the top of the main heap, so that it grows in
// large steps, lets blocks below a few MiB come from it rather than from
// mappings of their own, and asks the kernel for transparent huge pages over
// the slack. Where each first touch of a 4 KiB page is a trap to a page-table
// manager (virtual machines with shadow page tables: 15-25 us a page), the
// faults of a start are a large share of its time; one huge-page fault
// maps 2 MiB. Call it first thing in main, before other threads start.
// False (and the heap as it was, bar the settings) where the heap is not the
// C library's break-grown heap (a sanitizer's allocator) or the kernel
// refuses the advice.
bool GrowHeapInLargePages(std::size_t slack);

} // namespace platform

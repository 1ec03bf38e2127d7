#include "platform/large_page_heap.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

bool GrowHeapInLargePages(std::size_t slack) {
#if defined(__GLIBC__)
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    constexpr int kHeapBlockLimit = 4 << 20;
    if (slack < 2 * kHugePage || slack > (std::size_t(1) << 30))
        return false;
    if (mallopt(M_TOP_PAD, int(slack)) != 1 || mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit) != 1)
        return false;
    // A block one page larger than the free top of the heap makes the break
    // move now, by the block and the slack. It is kept, as is a second block
    // up to the next huge-page boundary: both are never touched, so they cost
    // address space, not memory, and the blocks after them start where the
    // huge pages do. (Blocks in a huge page's span whose first pages are
    // touched already stay small pages.)
    static void* kept[2] = {};
    const std::size_t top = mallinfo2().keepcost;
    const std::size_t request = top + 4096;
    if (request >= std::size_t(kHeapBlockLimit))
        return false;
    const auto breakBefore = reinterpret_cast<std::uintptr_t>(sbrk(0));
    kept[0] = std::malloc(request);
    const auto from = reinterpret_cast<std::uintptr_t>(kept[0]);
    const auto breakAfter = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Only a block the break's move made: another allocator's block, or a
    // heap that did not grow, says nothing of where the slack lies.
    if (!kept[0] || breakAfter <= breakBefore || from + top + kHugePage < breakBefore ||
        from >= breakAfter)
        return false;
    constexpr std::uintptr_t kBoundaryRoom = 64;
    constexpr std::uintptr_t kLeastGap = 64 << 10;
    const std::uintptr_t end = from + request;
    const std::uintptr_t boundary =
        (end + kBoundaryRoom + kLeastGap + kHugePage - 1) & ~(kHugePage - 1);
    kept[1] = std::malloc(boundary - end - kBoundaryRoom);
    const auto gapAt = reinterpret_cast<std::uintptr_t>(kept[1]);
    if (gapAt < end || gapAt >= end + kBoundaryRoom)
        return false;
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    if (last <= boundary)
        return false;
    return madvise(reinterpret_cast<void*>(boundary), last - boundary, MADV_HUGEPAGE) == 0;
#else
    (void)slack;
    return false;
#endif
}

} // namespace platform

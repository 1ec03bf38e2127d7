// Staging memory mapped in huge-page units with the kernel asked for huge
// pages; plain pages where it declines.
#include "staging_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace imgio {
namespace {

constexpr size_t kStagingHugePage = size_t{2} << 20;

} // namespace

StagingBuffer::StagingBuffer(size_t size) {
    const size_t rounded =
        (std::max<size_t>(size, 1) + kStagingHugePage - 1) / kStagingHugePage * kStagingHugePage;
    // One huge page more than asked, so that the part used starts on a
    // huge-page boundary.
    mapped_ = rounded + kStagingHugePage;
    void* area = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (start + kStagingHugePage - 1) / kStagingHugePage * kStagingHugePage;
    data_ = reinterpret_cast<uint8_t*>(aligned);
    madvise(data_, rounded, MADV_HUGEPAGE);
    base_ = area;
}

StagingBuffer::~StagingBuffer() {
    munmap(base_, mapped_);
}

} // namespace imgio

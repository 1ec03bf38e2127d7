// Per-thread scratch blocks of anonymous memory on huge-page boundaries,
// with transparent huge pages asked for: one fault per 2 MiB rather than
// one per 4 KiB page where the system grants them.
#include "leaffill/fill_scratch.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace leaffill {
namespace {

constexpr size_t kFillScratchHugePage = size_t{2} << 20;

} // namespace

void unmapFillScratchBlock(FillScratch::Block& block) {
    if (block.data)
        munmap(block.data, block.capacity);
    block = {};
}

size_t fillScratchCapacity(size_t bytes) {
    return (bytes + kFillScratchHugePage - 1) / kFillScratchHugePage * kFillScratchHugePage;
}

FillScratch::Block mapFillScratchBlock(size_t bytes) {
    const size_t capacity = fillScratchCapacity(bytes);
    if (capacity < bytes)
        return {};
    // One huge page more than asked, so that the block can start on a
    // huge-page boundary; the ends around it are unmapped again.
    const size_t mapped = capacity + kFillScratchHugePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return {};
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned =
        (start + kFillScratchHugePage - 1) / kFillScratchHugePage * kFillScratchHugePage;
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + mapped;
    if (end > aligned + capacity)
        munmap(reinterpret_cast<void*>(aligned + capacity), end - (aligned + capacity));
    auto* data = reinterpret_cast<uint8_t*>(aligned);
    madvise(data, capacity, MADV_HUGEPAGE);
    return {data, capacity, 0};
}

namespace {

// The block a thread keeps between fills, unmapped when the thread ends.
struct FillScratchKept {
    FillScratch::Block block;
    bool leased = false;
    FillScratchKept() = default;
    FillScratchKept(const FillScratchKept&) = delete;
    FillScratchKept& operator=(const FillScratchKept&) = delete;
    ~FillScratchKept() { unmapFillScratchBlock(block); }
};

FillScratchKept& fillScratchKept() {
    thread_local FillScratchKept kept;
    return kept;
}

} // namespace

FillScratch::FillScratch(size_t bytes) : bytes_(bytes) {
    FillScratchKept& kept = fillScratchKept();
    if (!kept.leased && bytes <= kKeptFillScratchMost) {
        if (kept.block.capacity < bytes) {
            unmapFillScratchBlock(kept.block);
            kept.block = mapFillScratchBlock(bytes);
        }
        if (kept.block.data) {
            kept.leased = true;
            block_ = &kept.block;
        }
        return;
    }
    own_ = mapFillScratchBlock(bytes);
    if (own_.data)
        block_ = &own_;
}

FillScratch::~FillScratch() {
    FillScratchKept& kept = fillScratchKept();
    if (block_ == &kept.block) {
        kept.block.written = std::max(kept.block.written, bytes_);
        kept.leased = false;
    } else {
        unmapFillScratchBlock(own_);
    }
}

void FillScratch::clearLeftovers(size_t from, size_t to) {
    if (!block_)
        return;
    to = std::min({to, block_->written, block_->capacity});
    if (from < to)
        std::memset(block_->data + from, 0, to - from);
}

} // namespace leaffill

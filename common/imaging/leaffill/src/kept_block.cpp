// The library's kept blocks: a short list under one lock, the block that
// fits most closely leased first, the longest unused given back first when
// the list is over its bounds.
#include "leaffill/kept_block.h"

#include "leaffill/fill_scratch.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace leaffill {
namespace {

// Holds only free blocks: a leased one is off the list and belongs to its lease. The list and
// bytes_, the sum of the listed capacities, change together under mutex_.
class KeptBlocks {
public:
    ~KeptBlocks() { release(); }

    // The free block that fits `bytes` most closely, taken off the list;
    // an empty block when none fits.
    FillScratch::Block take(size_t bytes) {
        std::lock_guard lock(mutex_);
        auto best = blocks_.end();
        // With 2, 8 and 4 MiB free, a request for 3 MiB takes the 4 MiB block; of equal capacities
        // the one given back earlier wins.
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
            if (it->capacity >= bytes && (best == blocks_.end() || it->capacity < best->capacity))
                best = it;
        if (best == blocks_.end())
            return {};
        const FillScratch::Block block = *best;
        bytes_ -= block.capacity;
        blocks_.erase(best);
        return block;
    }

    void give(FillScratch::Block block) {
        // Blocks to drop are gathered here and unmapped after the lock is released, so other
        // threads do not wait for munmap.
        std::vector<FillScratch::Block> dropped;
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(block);
            bytes_ += block.capacity;
            // The new block is at the back and goes last: 200 MiB given back beside a kept 100 MiB
            // exceeds 256 MiB, so the 100 MiB block is dropped.
            while (!blocks_.empty() &&
                   (blocks_.size() > kKeptBlocksMost || bytes_ > kKeptBlockBytesMost)) {
                dropped.push_back(blocks_.front());
                bytes_ -= blocks_.front().capacity;
                blocks_.erase(blocks_.begin());
            }
        }
        for (auto& unused : dropped)
            unmapFillScratchBlock(unused);
    }

    // Blocks on lease are untouched and join the list again when their leases end.
    void release() {
        std::vector<FillScratch::Block> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(blocks_);
            bytes_ = 0;
        }
        for (auto& unused : dropped)
            unmapFillScratchBlock(unused);
    }

    size_t count() {
        std::lock_guard lock(mutex_);
        return blocks_.size();
    }

    size_t bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    std::mutex mutex_;
    // Oldest given back first.
    std::vector<FillScratch::Block> blocks_;
    size_t bytes_ = 0;
};

KeptBlocks& keptBlocks() {
    static KeptBlocks blocks;
    return blocks;
}

} // namespace

KeptBlock::KeptBlock(size_t bytes) : size_(bytes) {
    FillScratch::Block block = keptBlocks().take(bytes);
    if (!block.data) {
        // Zero bytes would round to a capacity of 0 and leave nothing mapped, so at least one byte
        // is asked for.
        block = mapFillScratchBlock(std::max<size_t>(bytes, 1));
        if (!block.data)
            throw std::bad_alloc();
    }
    data_ = block.data;
    capacity_ = block.capacity;
    written_ = block.written;
    // Pages no lease has written are zero already and are not touched.
    std::memset(data_, 0, std::min(bytes, written_));
    // Counted before the holder writes anything. A block written up to 3 MiB and leased for 1 MiB
    // has 1 MiB cleared and keeps the mark at 3 MiB. Writes past size() would escape the mark and
    // could reach a later lease as non-zero bytes.
    written_ = std::max(written_, bytes);
}

KeptBlock::~KeptBlock() {
    reset();
}

// The source is left empty, so its destructor does not give the same block back a second time.
KeptBlock::KeptBlock(KeptBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)), written_(std::exchange(other.written_, 0)) {}

KeptBlock& KeptBlock::operator=(KeptBlock&& other) noexcept {
    if (this != &other) {
        // The block held so far goes back first, or its mapping would be lost.
        reset();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        written_ = std::exchange(other.written_, 0);
    }
    return *this;
}

void KeptBlock::reset() {
    if (!data_)
        return;
    FillScratch::Block block{data_, capacity_, written_};
    // Passed to give(), a block over the byte bound would push out every other kept block before
    // being dropped itself.
    if (capacity_ > kKeptBlockBytesMost)
        unmapFillScratchBlock(block);
    else
        keptBlocks().give(block);
    data_ = nullptr;
    capacity_ = 0;
    size_ = 0;
    written_ = 0;
}

void releaseKeptBlocks() {
    keptBlocks().release();
}

size_t keptBlockCount() {
    return keptBlocks().count();
}

size_t keptBlockBytes() {
    return keptBlocks().bytes();
}

} // namespace leaffill

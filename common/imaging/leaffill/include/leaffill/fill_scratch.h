// Scratch memory in which a reader or an operation builds a leaf before the
// store takes it whole (or a writer holds a leaf read through its file).
// Each thread keeps one block between fills, so a series of files or of
// results maps and faults its memory once: first touches of fresh pages are
// what costs such a loop most of its time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace leaffill {

// The most scratch a thread keeps between fills; a larger leaf gets a block
// of its own for its one fill.
inline constexpr size_t kKeptFillScratchMost = size_t{128} << 20;

class FillScratch {
public:
    // At least `bytes` of scratch, the thread's kept block when it is free.
    // data() is null when no memory could be mapped.
    explicit FillScratch(size_t bytes);
    ~FillScratch();
    FillScratch(const FillScratch&) = delete;
    FillScratch& operator=(const FillScratch&) = delete;

    uint8_t* data() const { return block_ ? block_->data : nullptr; }
    // Clears what an earlier fill left in [from, to); pages no fill has
    // written yet are zero already and are not touched.
    void clearLeftovers(size_t from, size_t to);

    struct Block {
        uint8_t* data = nullptr;
        size_t capacity = 0;
        // Bytes from the start that an earlier fill may have written.
        size_t written = 0;
    };

private:
    Block own_;
    Block* block_ = nullptr;
    size_t bytes_ = 0;
};

// The capacity of a block mapped for `bytes`: whole huge pages.
size_t fillScratchCapacity(size_t bytes);
// A block of at least `bytes` on a huge-page boundary, huge pages asked
// for; data is null when none could be mapped.
FillScratch::Block mapFillScratchBlock(size_t bytes);
void unmapFillScratchBlock(FillScratch::Block& block);

} // namespace leaffill

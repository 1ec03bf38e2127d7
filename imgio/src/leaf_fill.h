// One leaf of a new image as a reader fills it: the reader writes its
// pixels into the thread's scratch memory, where flips, byte swaps and
// value ranges are cheap while the bytes are in cache, and commit() hands
// the whole leaf to the store in one write. The leaf reads exactly as one
// filled in place: bytes past the reader's part are zero.
#pragma once

#include "fill_scratch.h"

#include "imagestore/imagestore.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace imgio {

class LeafFill {
public:
    // How much of its `bytes` the reader writes.
    enum class Cover {
        Whole,  // every byte
        Partial // some; those it passes over read as zero
    };

    // The leaf at the position when it holds at least `bytes`.
    LeafFill(MM_IMAGE_HANDLE image, const MM_VECTOR& position, size_t bytes,
             Cover cover = Cover::Whole);
    ~LeafFill();
    LeafFill(const LeafFill&) = delete;
    LeafFill& operator=(const LeafFill&) = delete;

    // Where the reader writes; null when the leaf is missing or too small
    // or no memory can be had for it.
    uint8_t* data() const { return data_; }
    // Zeroes every byte of the leaf for a reader that starts over.
    void restart();
    // Stores what the reader wrote; false when the store refused it. A
    // fill never committed leaves the leaf as it was.
    bool commit();

private:
    MM_IMAGE_HANDLE image_;
    MM_VECTOR position_;
    MM_HANDLE leaf_ = 0;
    uint32_t leafBytes_ = 0;
    std::optional<FillScratch> scratch_;
    // Set when no scratch could be mapped: the leaf itself, locked.
    bool locked_ = false;
    uint8_t* data_ = nullptr;
};

} // namespace imgio

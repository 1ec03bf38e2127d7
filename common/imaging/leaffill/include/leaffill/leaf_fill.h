// One leaf of a new image as a reader or an operation fills it (the
// "reader" below): it writes its pixels into the thread's scratch memory,
// where flips, byte swaps and value ranges are cheap while the bytes are in
// cache and no page of the store's shared view is faulted in one by one,
// and commit() hands the whole leaf to the store in one write. A reader of
// every byte of a leaf never made writes straight into the view the store
// kept of a freed leaf of its size instead, whose pages are mapped already:
// no copy, no fault. The leaf reads exactly as one filled in place: bytes
// past the reader's part are zero, and a fill never committed leaves zeros.
#pragma once

#include "leaffill/fill_scratch.h"
#include "leaffill/leaf_writes.h"

#include "imagestore/imagestore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace leaffill {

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
    // The leaf at the position, every byte of it written by the reader,
    // stored by the read's writers: the leaf is looked up and written after
    // commit() returns, and `writes.finish()` tells whether it was stored.
    // In a disk store, or when no scratch can be had, as the constructor
    // above.
    LeafFill(MM_IMAGE_HANDLE image, const MM_VECTOR& position, size_t bytes, LeafWrites& writes);
    ~LeafFill();
    LeafFill(const LeafFill&) = delete;
    LeafFill& operator=(const LeafFill&) = delete;

    // Where the reader writes; null when the leaf is missing or too small
    // or no memory can be had for it.
    uint8_t* data() const { return data_; }
    // The leaf filled; 0 when it is missing or the read's writers look it
    // up.
    MM_HANDLE leaf() const { return leaf_; }
    // Whether the leaf is there and holds the reader's bytes: data() is
    // scratch before the leaf is looked up when the read's writers store it.
    bool found();
    // Zeroes every byte of the leaf for a reader that starts over.
    void restart();
    // Stores what the reader wrote, or hands it to the read's writers;
    // false when the store refused it. A fill never committed leaves the
    // leaf as it was.
    bool commit();
    // As commit(), but the leaf may be missing: the reader's last work on
    // the filled bytes (`prepare`) and the write are done by the read's
    // writers once they find the leaf, and a missing leaf is passed over.
    // Elsewhere (data() was null for a missing leaf) `prepare` runs here.
    bool commitWherePresent(const LeafWrites::Prepare& prepare);
    // Where the read's writers store the leaf, hands its first `end` bytes
    // over while the reader fills the rest (a leaf of one large plane
    // reaches the store as it is decoded); elsewhere nothing happens until
    // commit().
    void commitPart(size_t end);
    // The first `bytes` of the leaf at the position copied by the system
    // from an open file, from `offset` on, by the read's writers (the file
    // stays open until `writes.finish()`, which tells whether the leaf was
    // stored), the rest of the leaf as created: a plane stored plain in its
    // file never passes through the reader's memory. False, with nothing
    // done, in a disk store, where the reader fills the leaf through a
    // LeafFill, which leaves the leaf's way to the disk to the store's
    // cache.
    static bool copyFromFile(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int fd,
                             uint64_t offset, size_t bytes, LeafWrites& writes);

private:
    void fillInPlaceOrScratch(size_t bytes, Cover cover);

    MM_IMAGE_HANDLE image_;
    MM_VECTOR position_;
    MM_HANDLE leaf_ = 0;
    uint32_t leafBytes_ = 0;
    std::optional<FillScratch> scratch_;
    LeafWrites* writes_ = nullptr;
    std::shared_ptr<LeafWrites::Pending> pending_;
    size_t bytes_ = 0;
    // Set when no scratch could be mapped: the leaf itself, locked.
    bool locked_ = false;
    // Set when the locked leaf was taken unzeroed, to be written whole.
    bool overwriting_ = false;
    uint8_t* data_ = nullptr;
};

} // namespace leaffill

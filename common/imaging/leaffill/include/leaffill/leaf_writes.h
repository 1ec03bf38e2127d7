// The leaves of one read on their way to the store. A reader fills each
// leaf in scratch memory and hands it over; a few writer threads shared by
// the process look the leaf up and write it, so that the store's page
// allocation and copies run beside the reader's decoding and beside each
// other, a file per leaf. The reader waits for all of them at its end.
#pragma once

#include "leaffill/fill_scratch.h"

#include "imagestore/imagestore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace leaffill {

class LeafWrites {
public:
    LeafWrites();
    // Waits for every leaf handed over, so that no writer touches the
    // image once the reader deletes or returns it.
    ~LeafWrites();
    LeafWrites(const LeafWrites&) = delete;
    LeafWrites& operator=(const LeafWrites&) = delete;

    // Waits for every leaf handed over; false when one could not be stored.
    bool finish();
    // Whether a leaf handed over could not be stored, without waiting: a
    // reader stops at the next leaf rather than reading on in vain.
    bool failed() const;

    // One leaf between its fill and its write.
    struct Pending;
    // Scratch for the leaf at the position; null when none can be had.
    std::shared_ptr<Pending> begin(MM_IMAGE_HANDLE image, const MM_VECTOR& position, size_t bytes);
    static uint8_t* data(const Pending& leaf);
    // Looks the leaf up on the calling thread: true when it is there and
    // holds the reader's bytes.
    static bool found(Pending& leaf);
    // What a writer does with the filled bytes of a leaf it found, before
    // it writes them; it may run on any writer, beside others.
    using Prepare = std::function<void(uint8_t* bytes)>;
    // Hands the filled leaf to a writer; a leaf never handed over gives its
    // scratch back unwritten. A leaf that is missing or too small fails the
    // read, or, with `missingPassedOver`, is left as it is without
    // `prepare` running.
    void commit(std::shared_ptr<Pending> leaf, Prepare prepare = {},
                bool missingPassedOver = false);
    // Hands the leaf's bytes up to `end` that are not handed yet to a
    // writer while the reader fills the rest, when the leaf is there;
    // commit() then writes only what follows.
    void commitPart(const std::shared_ptr<Pending>& leaf, size_t end);
    // Hands over a leaf's store that needs no scratch (`store` says whether
    // the leaf was stored) to a writer, or runs it here while the read keeps
    // as many writers busy as there are; its result counts as a leaf's.
    void run(std::function<bool()> store);

    struct Batch;

private:
    std::shared_ptr<Batch> batch_;
};

} // namespace leaffill

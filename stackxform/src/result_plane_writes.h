// Result planes of an operation on their way to the store: each is computed
// in scratch of the leaf writers and written by them while the operation
// computes the next ones, a file per leaf, so that the store's page
// allocation and copies run beside the arithmetic instead of after it. A
// plane's leaf is made, and the plane stamped, before it is handed over; it
// is previewed once written. Where the writers cannot lend scratch the
// frame's scratch plane is written on the caller's thread, as before.
//
//   ResultPlaneWrites writes(frame);
//   std::uint8_t* cells = writes.Begin(at);   // every byte of the plane written
//   ...
//   if (!writes.Commit(from)) return 0;        // the stamp of source plane `from`
//   ...
//   if (!writes.Finish()) return 0;
//
// Planes handed over are waited for when the object goes, so none is
// written once the operation has deleted or returned its result.
#pragma once

#include "operation_frame.h"

#include "leaffill/leaf_writes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

namespace stackxform {

class ResultPlaneWrites {
public:
    explicit ResultPlaneWrites(OperationFrame& frame);
    ~ResultPlaneWrites() = default;
    ResultPlaneWrites(const ResultPlaneWrites&) = delete;
    ResultPlaneWrites& operator=(const ResultPlaneWrites&) = delete;

    // Where the plane for the leaf at `at` of the first result is computed:
    // its width x height cells of the result's type, row after row; the
    // leaf's bytes past them are stored as zeros. One plane at a time.
    std::uint8_t* Begin(const MM_VECTOR& at);
    // Stamps the plane begun with the stamp of the source plane at `from`
    // and hands it to the writers; false when its leaf is missing or a
    // plane written earlier was not stored.
    bool Commit(const MM_VECTOR& from);
    // Waits for every plane handed over, previewing each; false when one
    // was not stored.
    bool Finish();

private:
    struct Written {
        leaffill::LeafWrites writes;
        MM_VECTOR at{};
    };
    // Waits for the oldest plane handed over and previews it.
    bool Settle();

    OperationFrame& frame_;
    std::size_t planeBytes_ = 0;
    std::deque<std::unique_ptr<Written>> handed_;
    std::unique_ptr<Written> current_;
    std::shared_ptr<leaffill::LeafWrites::Pending> pending_;
    bool onCaller_ = false;
    bool planesReleased_ = false;
};

} // namespace stackxform

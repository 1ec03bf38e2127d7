// The frame every ND operation runs in: the result image created, described
// and named, its first plane touched, its pixel objects made, the positions
// of the other leaf dimensions walked, the progress box with its percent,
// cancel and preview, the work buffer, and the release of all of it.
//
//   OperationFrame frame(source, sizes, MM_32_BIT_FLOAT, kTexts, cells, 1, false);
//   if (!frame.Made())
//       return 0;                       // Status set, the result deleted
//   while (frame.NextPosition()) { ... frame.Report(done, total); ... }
//   return frame.Finish();
//
// On a path that leaves by an exception the destructor releases the result's
// planes, deletes the half-made result and closes a box still open, so the
// store is left as before the call. The work buffer is a plain owned buffer
// of floats, zeroed when made.
//
// A result plane is computed into a scratch plane of this process (one per
// result pixel object), made zeroed on its first use, and goes to the
// result's leaf through the leaf's file (WritePlane): the first write into
// a fresh plane of the store's shared mapping would fault in every page of
// it, which costs many times the operation's pass. The result's pixel
// objects give up their planes at the first WritePlane, since a leaf locked
// here is written through the mapping. The work buffer and the scratch
// planes are blocks the library keeps between calls, whose pages are
// mapped already.
#pragma once

#include "stack_image.h"

#include "leaffill/kept_block.h"
#include "pixelfamily/dimmgr.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace stackxform {

// The result name's suffix and the progress box's caption and message (a
// format filled with the source's name).
struct OperationTexts {
    const char* suffix;
    const char* caption;
    const char* message;
};

class OperationFrame {
public:
    // sizes: the result's ten sizes; resultType: its pixel type;
    // bufferCells: floats of the work buffer (0: none); resultObjects: pixel
    // objects made on the result (1, or 2 for the two fields of
    // de-interlacing); keepDimension: walk the dimension of interest too
    // (over the source's sizes), as de-interlacing does; prepare: run once
    // the result's pixel objects exist and before the box opens (companion
    // results, buffers of the operation's own); its false is a quiet
    // failure, as when a pixel object cannot be made.
    OperationFrame(TImage& source, const MM_VECTOR& sizes, std::int32_t resultType,
                   const OperationTexts& texts, std::size_t bufferCells, int resultObjects,
                   bool keepDimension, const std::function<bool(OperationFrame&)>& prepare = {});
    ~OperationFrame();
    OperationFrame(const OperationFrame&) = delete;
    OperationFrame& operator=(const OperationFrame&) = delete;

    // False when the result's pixel objects could not be made: the result
    // is deleted, the cancel flag set, and the operation returns 0.
    bool Made() const { return !results_.empty(); }

    // The next position of the other leaf dimensions (entries 0 and 1 are
    // 0; the dimension of interest 0 unless kept); false once all are done
    // or the user cancelled.
    bool NextPosition();
    const MM_VECTOR& Position() const { return position_; }
    // Positions finished before the current one, and their number in all.
    std::int64_t PositionIndex() const { return positions_->CurrentPosition; }
    std::int64_t PositionCount() const { return positions_->TotalPositions; }

    // The position with index `index` along the dimension of interest.
    MM_VECTOR At(std::uint32_t index) const;

    TImage& Result(int which = 0) { return *results_[std::size_t(which)]; }
    int ResultObjects() const { return int(results_.size()); }
    // Makes a companion result like the first (sizes, type, header, LUT,
    // comment), named with `suffix`, and its pixel object, the next
    // Result(); false when the pixel object cannot be made. A companion is
    // deleted with the first result, and also when the run is cancelled;
    // otherwise it stays in the store, reached by its name.
    bool AddCompanion(const char* suffix);
    MM_IMAGE_HANDLE ResultHandle() const { return result_; }
    float* Buffer() { return buffer_.as<float>(); }
    // The scratch plane of result pixel object `which`: its plane's bytes,
    // row after row, then zeros up to the leaf's size. Throws FamilyError
    // when it cannot be made.
    std::uint8_t* Plane(int which = 0);
    // The scratch plane of result pixel object `which` to the leaf at `at`
    // of that object's image (made there if new); false when the store
    // does not take it.
    bool WritePlane(const MM_VECTOR& at, int which = 0);
    std::size_t BufferCells() const { return bufferCells_; }

    bool Cancelled() const { return source_.Status == 1; }
    // UpdateProgressPercent with 100 * done / total (in 64 bits), then
    // Cancelled; a cancel sets the source's Status.
    void Report(std::int64_t done, std::int64_t total);
    // UpdateProgressImage of the result plane at `at`.
    void Preview(const MM_VECTOR& at);
    // The stamp of the source plane at `from` to the result plane at `to`,
    // `shift` added to its entry for the dimension of interest. Called once
    // the result plane is selected: the store gives a leaf it makes on first
    // access its default stamp, over one written before.
    void CopyStamp(const MM_VECTOR& from, const MM_VECTOR& to, double shift = 0.0);

    // Frees the buffer and the scratch plane, closes the box unless a cancel closed it, releases
    // the result's pixel objects (their last planes written when Clean was
    // cleared) and hands the result over.
    MM_IMAGE_HANDLE Finish();

private:
    void Prepare(const OperationTexts& texts, std::size_t bufferCells, int resultObjects,
                 bool keepDimension, const std::function<bool(OperationFrame&)>& prepare);
    // Releases the result's planes, deletes the result and closes the box.
    void Abandon();
    // A new result image described and named after the source, its first
    // plane touched; throws FamilyError when the store makes none.
    MM_IMAGE_HANDLE MakeResultImage(const char* suffix);
    void DeleteCompanions();

    TImage& source_;
    MM_IMAGE_HANDLE result_ = 0;
    MM_VECTOR sizes_{};
    std::int32_t resultType_ = 0;
    std::vector<MM_IMAGE_HANDLE> companions_;
    std::vector<std::unique_ptr<TImage>> results_;
    MM_VECTOR limits_{};
    std::optional<pixelfamily::TDimManager> positions_;
    MM_VECTOR position_{};
    leaffill::KeptBlock buffer_;
    std::size_t bufferCells_ = 0;
    // By result pixel object; on page boundaries, so that every pixel
    // type's cells are aligned.
    std::vector<leaffill::KeptBlock> planes_;
    bool boxOpen_ = false;
};

// Deletes an image of the store, waiting a moment while its leaves are
// still being made.
void DeleteImage(MM_IMAGE_HANDLE image);

} // namespace stackxform

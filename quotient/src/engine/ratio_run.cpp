/*
 * Carries one ratio run from its progress box to the finished image. Start must come first, as
 * Prepare takes the plane size from the result it makes; Prepare in turn supplies the objects and
 * row buffers that the divisions use. Until End gives the result away the run owns it, and the
 * destructor reads from the handles and boxOpen_ how far the run got. Pixel objects go before the
 * images they stand on are deleted.
 */
#include "engine/ratio_run.h"

#include "engine/ratio_engine.h"
#include "family/qfactory.h"
#include "family/ratio_row.h"

#include "platform/global_memory.h"
#include "progress/progress.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace quotient {

namespace {

void CopyComment(MM_IMAGE_HANDLE from, MM_IMAGE_HANDLE to) {
    const std::uint32_t size = MM_GetCommentSize(from);
    // GHND memory is movable and zeroed, so it has an address only while locked. If it cannot be
    // had, the comment is left out and the run goes on.
    const HGLOBAL block = GlobalAlloc(GHND, size);
    if (block == 0)
        return;
    if (auto* text = static_cast<char*>(GlobalLock(block))) {
        MM_ReadCommentExt(from, text, size);
        MM_WriteComment(to, text, size);
        GlobalUnlock(block);
    }
    GlobalFree(block);
}

// Row y of a 16-bit image's locked plane.
const std::uint16_t* Row16(const TImage& image, long y) {
    // Rows follow each other without padding. The cast comes before the product because long may
    // have only 32 bits.
    return reinterpret_cast<const std::uint16_t*>(image.DataStart) +
           std::ptrdiff_t(y) * image.Width;
}

MM_IMAGE_HANDLE CreateFloatImage(const MM_VECTOR& sizes, MM_IMAGE_HANDLE source) {
    return MM_CreateNDIM(sizes, MM_32_BIT_FLOAT, MM_GetNumberOfColours(source));
}

// A work image no one writes: listed and named as any, its plane never
// made, which spares its making and its freeing.
MM_IMAGE_HANDLE CreateUnfilledFloatImage(const MM_VECTOR& sizes, MM_IMAGE_HANDLE source) {
    return MM_CreateDefoliatedNDIM(sizes, MM_32_BIT_FLOAT, MM_GetNumberOfColours(source));
}

} // namespace

RatioRun::RatioRun(MM_IMAGE_HANDLE source) : source_(source) {}

RatioRun::~RatioRun() {
    // This also runs after End, which has cleared the objects, the handles and the box flag, so
    // nothing is released twice.
    ReleaseObjects();
    DeleteWorkImages();
    if (resultImage_ != 0)
        MM_DeleteImage(resultImage_);
    if (boxOpen_)
        EndProgressDlg();
}

void RatioRun::ReleaseObjects() {
    mean_.reset();
    second_.reset();
    first_.reset();
}

void RatioRun::DeleteWorkImages() {
    for (MM_IMAGE_HANDLE& work : workImages_) {
        if (work != 0)
            MM_DeleteImage(work);
        work = 0;
    }
}

bool RatioRun::Start(const MM_VECTOR& sizes, const char* name) {
    // The dialog takes writable character pointers, so the constant caption is copied into a
    // string of its own.
    std::string caption = kProgressCaption;
    std::string message;
    OpenProgressDlg(caption.data(), message.data());
    // Set at once, so that every later exit, including an exception, ends the box.
    boxOpen_ = true;
    UpdateProgressPercent(0);
    resultImage_ = CreateFloatImage(sizes, source_);
    if (resultImage_ == 0)
        return false;
    MM_VECTOR resultSizes{};
    MM_InitBoundaries(resultImage_, &resultSizes, &resultRange_);
    MM_CopyHeader(resultImage_, source_);
    MM_CopyLUT(resultImage_, source_);
    if (name != nullptr)
        MM_SetName(resultImage_, name);
    UpdateProgressPercent(20);
    // The cancel has closed the box already; with the flag cleared the destructor does not end it
    // a second time.
    if (Cancelled()) {
        boxOpen_ = false;
        return false;
    }
    return true;
}

bool RatioRun::Prepare(std::uint32_t totalPlanes, MM_IMAGE_HANDLE first, MM_IMAGE_HANDLE second,
                       bool withMean) {
    // NextPlane divides by this count, so it must not be 0.
    total_ = totalPlanes == 0 ? 1 : totalPlanes;
    MM_VECTOR plane{};
    // All ten sizes start at 1 and only width and height are replaced, which makes each work image
    // a single plane.
    for (auto& size : plane.Position)
        size = 1;
    plane.Position[0] = MM_GetWidth(resultImage_);
    plane.Position[1] = MM_GetHeight(resultImage_);
    for (MM_IMAGE_HANDLE& work : workImages_) {
        const bool mean = withMean && &work == &workImages_[1];
        work = mean ? CreateFloatImage(plane, source_) : CreateUnfilledFloatImage(plane, source_);
        // A first work image made before the second fails is deleted by the destructor.
        if (work == 0)
            return false;
    }
    CopyComment(source_, resultImage_);
    first_ = CreatePolymorphicImage(first);
    second_ = CreatePolymorphicImage(second);
    // The mean plane is summed in place, once a run: filled in scratch it
    // would hold the thread's kept scratch for the whole run, and every
    // result plane would map scratch of its own.
    if (withMean)
        mean_ = CreatePolymorphicImage(workImages_[1]);
    // DividePlane takes the result width from the size of these buffers, so it gives no pixels
    // before Prepare has run.
    numeratorRow_.resize(plane.Position[0]);
    denominatorRow_.resize(plane.Position[0]);
    return first_ && second_ && (mean_ || !withMean);
}

bool RatioRun::DividePlane(TImage& numerator, TImage& denominator, const MM_VECTOR& resultAt) {
    const long width = long(numeratorRow_.size());
    // Both operands must already stand on their planes. With a result 512 wide and operands 512
    // and 400 wide, 400 pixels of each row are computed.
    const long w = std::min({width, long(numerator.Width), long(denominator.Width)});
    const long h = std::min(
        {long(MM_GetHeight(resultImage_)), long(numerator.Height), long(denominator.Height)});
    // The plane is filled whole when the operands cover it, else the rest
    // stays zero.
    const std::size_t bytes = std::size_t(width) * std::size_t(MM_GetHeight(resultImage_)) * 4;
    const bool whole = w == width && h == long(MM_GetHeight(resultImage_));
    leaffill::LeafFill fill(resultImage_, resultAt, bytes,
                            whole ? leaffill::LeafFill::Cover::Whole
                                  : leaffill::LeafFill::Cover::Partial);
    auto* plane = reinterpret_cast<float*>(fill.data());
    if (plane == nullptr)
        return false;
    // Both must be 16-bit. Over RatioSelf's mean, which is a float plane, even a 16-bit numerator
    // goes through ReadRow and the row buffers.
    if (numerator.Type == MM_16_BIT_GREY && denominator.Type == MM_16_BIT_GREY) {
        // 16-bit pixels read as floats are their values: the rows are read
        // and divided in one pass.
        for (long y = 0; y < h; ++y)
            RatioRow16(Row16(numerator, y), Row16(denominator, y), plane + y * width,
                       std::size_t(w));
        return fill.commit();
    }
    for (long y = 0; y < h; ++y) {
        numerator.ReadRow(y, w, numeratorRow_.data());
        denominator.ReadRow(y, w, denominatorRow_.data());
        RatioRow(numeratorRow_.data(), denominatorRow_.data(), plane + y * width, std::size_t(w));
    }
    return fill.commit();
}

bool RatioRun::NextPlane() {
    // begun_ still counts the earlier calls here: with a total_ of 4 the first four calls report
    // 20, 40, 60 and 80. The 80ull makes the product 64 bits wide, so it cannot overflow before
    // the division.
    UpdateProgressPercent(std::int32_t(20u + (80ull * begun_) / total_));
    ++begun_;
    if (Cancelled()) {
        boxOpen_ = false;
        return false;
    }
    return true;
}

void RatioRun::PlaneDone(MM_IMAGE_HANDLE from, const MM_VECTOR& at, const MM_VECTOR& resultAt) {
    MM_STAMP stamp{};
    // When the source plane has no stamp, the result plane's is left as it is.
    if (MM_GetStamp(from, &stamp, at))
        MM_SetStamp(resultImage_, &stamp, resultAt);
    UpdateProgressImage(resultImage_, resultAt);
}

MM_IMAGE_HANDLE RatioRun::End() {
    ReleaseObjects();
    DeleteWorkImages();
    UpdateProgressPercent(100);
    EndProgressDlg();
    boxOpen_ = false;
    const MM_IMAGE_HANDLE made = resultImage_;
    // Clearing the handle is what passes ownership to the caller; otherwise the destructor would
    // delete the returned image.
    resultImage_ = 0;
    return made;
}

} // namespace quotient

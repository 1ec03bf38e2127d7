#include "engine/ratio_run.h"

#include "engine/ratio_engine.h"
#include "family/qfactory.h"

#include "platform/global_memory.h"
#include "progress/progress.h"

#include <string>

namespace quotient {

namespace {

void CopyComment(MM_IMAGE_HANDLE from, MM_IMAGE_HANDLE to) {
    const std::uint32_t size = MM_GetCommentSize(from);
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

MM_IMAGE_HANDLE CreateFloatImage(const MM_VECTOR& sizes, MM_IMAGE_HANDLE source) {
    return MM_CreateNDIM(sizes, MM_32_BIT_FLOAT, MM_GetNumberOfColours(source));
}

} // namespace

RatioRun::RatioRun(MM_IMAGE_HANDLE source) : source_(source) {}

RatioRun::~RatioRun() {
    ReleaseObjects();
    DeleteWorkImages();
    if (resultImage_ != 0)
        MM_DeleteImage(resultImage_);
    if (boxOpen_)
        EndProgressDlg();
}

void RatioRun::ReleaseObjects() {
    // The result's last plane is written back as its object goes.
    result_.reset();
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
    std::string caption = kProgressCaption;
    std::string message;
    OpenProgressDlg(caption.data(), message.data());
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
    if (Cancelled()) {
        boxOpen_ = false;
        return false;
    }
    return true;
}

bool RatioRun::Prepare(std::uint32_t totalPlanes, MM_IMAGE_HANDLE first, MM_IMAGE_HANDLE second) {
    total_ = totalPlanes == 0 ? 1 : totalPlanes;
    MM_VECTOR plane{};
    for (auto& size : plane.Position)
        size = 1;
    plane.Position[0] = MM_GetWidth(resultImage_);
    plane.Position[1] = MM_GetHeight(resultImage_);
    for (MM_IMAGE_HANDLE& work : workImages_) {
        work = CreateFloatImage(plane, source_);
        if (work == 0)
            return false;
    }
    CopyComment(source_, resultImage_);
    first_ = CreatePolymorphicImage(first);
    second_ = CreatePolymorphicImage(second);
    mean_ = CreatePolymorphicImage(workImages_[1]);
    result_ = CreatePolymorphicImage(resultImage_);
    return first_ && second_ && mean_ && result_;
}

bool RatioRun::NextPlane() {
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
    resultImage_ = 0;
    return made;
}

} // namespace quotient

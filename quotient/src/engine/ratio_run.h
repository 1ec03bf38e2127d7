// The frame every ratio operation runs in: the progress box, the float
// result with its source's header, LUT and comment, the two float work
// images, the pixel objects, the per-plane progress, cancel test, stamp and
// preview, and the clean-up.
//
// A plane's ratio is one pass that reads both operands as floats, which is
// what copying them into float work planes first would give, so no plane
// passes through the first work image. It is made all the same, as the
// store's image list and running names show it during a run, but without
// its plane, which no one fills; the second holds Self's mean plane and is
// made without one too when there is no mean. Each result plane is filled
// as a new leaf (leaffill): in place in the view the store kept of a freed
// leaf of its size, else in scratch memory that goes to the leaf through
// its file, never page by page through a fresh view of the store. A run
// that is destroyed before End (a failure, a cancel, an exception)
// releases its objects, deletes the work images and the result and ends its
// progress box unless a cancel already closed it.
#pragma once

#include "family/qimage.h"

#include "leaffill/leaf_fill.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quotient {

class RatioRun {
public:
    explicit RatioRun(MM_IMAGE_HANDLE source);
    ~RatioRun();
    RatioRun(const RatioRun&) = delete;
    RatioRun& operator=(const RatioRun&) = delete;

    // Opens the box at 0 %, creates the result with these sizes, copies
    // header and LUT, names it when name is not null, reports 20 %. False
    // when the result cannot be made or the user cancels.
    bool Start(const MM_VECTOR& sizes, const char* name);
    // Sets the plane count of the bar, creates the work images, copies the
    // comment and makes the objects of first and second, and of the second
    // work image when `withMean`; false when one cannot be made.
    bool Prepare(std::uint32_t totalPlanes, MM_IMAGE_HANDLE first, MM_IMAGE_HANDLE second,
                 bool withMean = false);
    // The result plane at `resultAt`: numerator over denominator on the
    // rectangle common to the three, each quotient as the ratio row gives
    // it, 0 outside; false when the store does not take the plane.
    bool DividePlane(TImage& numerator, TImage& denominator, const MM_VECTOR& resultAt);
    // The progress step before a plane; false on a cancel.
    bool NextPlane();
    // After a plane: the stamp of `from` at `at` goes to the result plane
    // `resultAt`, which the box then previews.
    void PlaneDone(MM_IMAGE_HANDLE from, const MM_VECTOR& at, const MM_VECTOR& resultAt);
    // Releases objects and work images, reports 100 %, ends the box and
    // hands the result over.
    MM_IMAGE_HANDLE End();

    TImage& First() { return *first_; }
    TImage& Second() { return *second_; }
    TImage& Mean() { return *mean_; }
    // 0 .. size - 1 of the result in every dimension.
    const MM_NDROI& ResultRange() const { return resultRange_; }

private:
    void ReleaseObjects();
    void DeleteWorkImages();

    const MM_IMAGE_HANDLE source_;
    MM_IMAGE_HANDLE resultImage_ = 0;
    MM_IMAGE_HANDLE workImages_[2] = {0, 0};
    MM_NDROI resultRange_{};
    bool boxOpen_ = false;
    std::uint32_t total_ = 1;
    std::uint32_t begun_ = 0;
    std::unique_ptr<TImage> first_;
    std::unique_ptr<TImage> second_;
    std::unique_ptr<TImage> mean_;
    std::vector<float> numeratorRow_;
    std::vector<float> denominatorRow_;
};

} // namespace quotient

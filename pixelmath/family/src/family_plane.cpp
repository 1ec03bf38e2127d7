/*
 * Holds the pixels of one plane at a time, by one of two paths. An object constructed inside a
 * NewLeavesScope works on a scratch fill that Release(false) commits; any other object locks the
 * plane itself. The path is taken from a per-thread setting at construction, not at Lock. A Lock
 * that throws leaves nothing held.
 */
#include "pixelfamily/family_plane.h"

#include "pixelfamily/family_error.h"
#include "pixelfamily/plane_lock_hook.h"

#include <algorithm>
#include <iterator>

namespace pixelfamily {

namespace {

std::optional<leaffill::LeafFill::Cover>& NewLeavesOfThread() {
    thread_local std::optional<leaffill::LeafFill::Cover> cover;
    return cover;
}

} // namespace

FamilyPlane::FamilyPlane() : newLeaves_(NewLeavesOfThread()) {}

FamilyPlane::NewLeavesScope::NewLeavesScope(leaffill::LeafFill::Cover cover)
    : outer_(NewLeavesOfThread()) {
    // Scopes may nest: outer_ already holds the previous setting, which the destructor restores.
    NewLeavesOfThread() = cover;
}

FamilyPlane::NewLeavesScope::~NewLeavesScope() {
    NewLeavesOfThread() = outer_;
}

std::uint8_t* FamilyPlane::Lock(MM_IMAGE_HANDLE image, const MM_VECTOR& position, ImageType type,
                                int bytesPerPixel) {
    // Whatever is still held is given up as clean, so a fill not yet committed is dropped; call
    // Release(false) first to keep its pixels.
    Release(true);
    if (PlaneLockRefused(image, position))
        throw FamilyError(kNoPlaneText);
    image_ = image;
    position_ = position;
    if (newLeaves_) {
        if (MM_IsValidImageHandle(image) == 0 || MM_GetImageType(image) != type)
            throw FamilyError(kNoPlaneText);
        const std::size_t bytes =
            std::size_t(MM_GetWidth(image)) * MM_GetHeight(image) * std::size_t(bytesPerPixel);
        fill_.emplace(image, position, bytes, *newLeaves_);
        if (fill_->data() == nullptr) {
            fill_.reset();
            throw FamilyError(kNoPlaneText);
        }
        // Scratch starts on a page: aligned for every pixel type.
        return fill_->data();
    }
    try {
        plane_.emplace(image, position);
    } catch (const pixel::PlaneError&) {
        throw FamilyError(kNoPlaneText);
    }
    // Typed pixels need their natural alignment (1 for the 3-byte colour).
    const auto align =
        std::uintptr_t((bytesPerPixel & (bytesPerPixel - 1)) == 0 ? bytesPerPixel : 1);
    // With 4 bytes per pixel, 4 & 3 is 0 and align is 4; with 3 bytes, 3 & 2 is 2, so align is 1
    // and every address passes.
    if (plane_->type() != type || reinterpret_cast<std::uintptr_t>(plane_->bytes()) % align != 0) {
        plane_.reset();
        throw FamilyError(kNoPlaneText);
    }
    return reinterpret_cast<std::uint8_t*>(plane_->bytes());
}

bool FamilyPlane::Release(bool clean) {
    // A clean release skips commit(); otherwise its result is the return value, the one way this
    // method gives false.
    if (fill_) {
        // An unwritten new leaf stays as the store made it: zeros.
        const bool stored = clean || fill_->commit();
        fill_.reset();
        return stored;
    }
    if (plane_) {
        plane_->setAccess(clean ? pixel::PlaneAccess::ReadOnly : pixel::PlaneAccess::ReadWrite);
        plane_.reset();
    }
    return true;
}

bool FamilyPlane::Holds(MM_IMAGE_HANDLE image, const MM_VECTOR& position) const {
    // image_ and position_ keep their values after a release, so they count only while a fill or
    // plane is held.
    return (fill_ || plane_) && image == image_ &&
           std::equal(std::begin(position.Position), std::end(position.Position),
                      std::begin(position_.Position));
}

MM_HANDLE FamilyPlane::Leaf() const {
    if (fill_)
        return fill_->leaf();
    return plane_ ? plane_->leaf() : 0;
}

} // namespace pixelfamily

#include "pixelfamily/family_plane.h"

#include "pixelfamily/family_error.h"
#include "pixelfamily/plane_lock_hook.h"

namespace pixelfamily {

std::uint8_t* FamilyPlane::Lock(MM_IMAGE_HANDLE image, const MM_VECTOR& position, ImageType type,
                                int bytesPerPixel) {
    Release(true);
    if (PlaneLockRefused(image, position))
        throw FamilyError(kNoPlaneText);
    try {
        plane_.emplace(image, position);
    } catch (const pixel::PlaneError&) {
        throw FamilyError(kNoPlaneText);
    }
    // Typed pixels need their natural alignment (1 for the 3-byte colour).
    const auto align =
        std::uintptr_t((bytesPerPixel & (bytesPerPixel - 1)) == 0 ? bytesPerPixel : 1);
    if (plane_->type() != type || reinterpret_cast<std::uintptr_t>(plane_->bytes()) % align != 0) {
        plane_.reset();
        throw FamilyError(kNoPlaneText);
    }
    return reinterpret_cast<std::uint8_t*>(plane_->bytes());
}

void FamilyPlane::Release(bool clean) {
    if (plane_) {
        plane_->setAccess(clean ? pixel::PlaneAccess::ReadOnly : pixel::PlaneAccess::ReadWrite);
        plane_.reset();
    }
}

} // namespace pixelfamily

// FamilyPlane: the one locked plane of a family object. Every library's
// TImage (pixelmath's, and the bases other libraries plug into the shared
// pixel classes) holds its plane through it, so the lock, the checks that a
// typed pixel pointer may be made, and the unlock mode are written once.
#pragma once

#include "imagestore/imagestore.h"
#include "pixel/plane_view.h"

#include <cstdint>
#include <optional>

namespace pixelfamily {

class FamilyPlane {
public:
    // Locks the plane at `position` of `image` (after the test hook of
    // plane_lock_hook.h has let it through) and returns its first byte.
    // Throws FamilyError(kNoPlaneText), holding no plane, when the plane
    // cannot be locked, is not of pixel type `type`, or is not aligned for
    // pixels of `bytesPerPixel` bytes (the 3-byte colour needs no alignment).
    std::uint8_t* Lock(MM_IMAGE_HANDLE image, const MM_VECTOR& position, ImageType type,
                       int bytesPerPixel);
    // Unlocks the plane held, as written unless `clean`; nothing when none.
    void Release(bool clean);
    // The leaf of the plane held (0 when none).
    MM_HANDLE Leaf() const { return plane_ ? plane_->leaf() : 0; }

private:
    std::optional<pixel::LockedPlane> plane_;
};

} // namespace pixelfamily

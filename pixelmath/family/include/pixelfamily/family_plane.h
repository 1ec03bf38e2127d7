// FamilyPlane: the one locked plane of a family object. TPixelPlane, the
// base of every library's TImage, holds its plane through it, so the lock,
// the checks that a typed pixel pointer may be made, and the unlock mode are
// written once.
//
// A plane of a new image that an operation computes is better not filled
// in place: each first write to a page of the store's shared view costs a
// fault. Planes made under a NewLeavesScope are filled in scratch memory and
// handed to the store whole when released as written, or filled in the view
// the store kept of a freed leaf of their size (leaffill::LeafFill).
#pragma once

#include "imagestore/imagestore.h"
#include "leaffill/leaf_fill.h"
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
    // False when a written plane filled in scratch could not be stored.
    bool Release(bool clean);
    // The leaf of the plane held (0 when none).
    MM_HANDLE Leaf() const;
    // Whether the plane held is the one at `position` of `image`.
    bool Holds(MM_IMAGE_HANDLE image, const MM_VECTOR& position) const;

    FamilyPlane();

    // While a scope lives, the planes constructed on its thread hold
    // leaves no one has written yet, each locked once, of an image no one
    // else reads before they are released: they start as zeros in scratch
    // memory and reach the store on release. With `cover` Whole every byte
    // of a plane written is written by its holder, so its scratch need not
    // be cleared first.
    class NewLeavesScope {
    public:
        explicit NewLeavesScope(leaffill::LeafFill::Cover cover);
        ~NewLeavesScope();
        NewLeavesScope(const NewLeavesScope&) = delete;
        NewLeavesScope& operator=(const NewLeavesScope&) = delete;

    private:
        std::optional<leaffill::LeafFill::Cover> outer_;
    };

private:
    std::optional<pixel::LockedPlane> plane_;
    std::optional<leaffill::LeafFill> fill_;
    std::optional<leaffill::LeafFill::Cover> newLeaves_;
    MM_IMAGE_HANDLE image_ = 0;
    MM_VECTOR position_{};
};

} // namespace pixelfamily

// Planes of a source along its dimension of interest, locked together for
// reading, so that a fold over a run of planes can take the whole run a
// cache-sized piece at a time instead of one pass over every plane; and the
// pieces of a plane spread over the band threads.
//
//   SourcePlanes planes(source, frame, first, count);   // count <= kMost
//   const auto* cells = planes.Cells<std::uint16_t>(i); // plane first + i
//
// The planes are released as read when the object goes; the source's own
// locked plane is left where it is.
#pragma once

#include "operation_frame.h"
#include "stack_image.h"

#include "pixelfamily/family_plane.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace stackxform {

class SourcePlanes {
public:
    // Planes locked at once: the store keeps a limited number of views.
    static constexpr std::uint32_t kMost = 64;

    // Locks the planes first .. first + count - 1 at the frame's position,
    // in that order; throws FamilyError, holding none, when one cannot be
    // locked (as TImage::SetVector does).
    SourcePlanes(TImage& source, const OperationFrame& frame, std::uint32_t first,
                 std::uint32_t count);
    // Locks the planes with the indices given, in their order.
    SourcePlanes(TImage& source, const OperationFrame& frame,
                 std::initializer_list<std::uint32_t> indices);

    std::uint32_t Count() const { return std::uint32_t(starts_.size()); }
    template <class Cell> const Cell* Cells(std::uint32_t i) const {
        return reinterpret_cast<const Cell*>(starts_[i]);
    }

private:
    std::vector<pixelfamily::FamilyPlane> planes_;
    std::vector<const std::uint8_t*> starts_;
};

// Calls band(context, first, end) for pieces [0, pieces) on the band
// threads and the caller's.
void RunPieces(std::size_t pieces, void (*band)(const void*, std::uint32_t, std::uint32_t),
               const void* context);

// Runs work(first, end) over pieces [0, pieces) on the band threads and the
// caller's; every piece once.
template <class Work> void RunOverPieces(std::size_t pieces, const Work& work) {
    RunPieces(
        pieces,
        [](const void* context, std::uint32_t first, std::uint32_t end) {
            (*static_cast<const Work*>(context))(first, end);
        },
        &work);
}

} // namespace stackxform
